/*
 * Checks both helpers. Generated globs are run through `fnmatch`, the shell-style matcher, against
 * names in mixed case. Save names are completed only when they lack a listed extension after a
 * dot.
 */
#include "platform/filter_pattern.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(FilterPattern, MatchesTheExtensionInAnyCase) {
  EXPECT_EQ(case_insensitive_glob("mp4"), "*.[mM][pP]4");
  struct Case {
    const char* extension;
    const char* name;
    bool matches;
  };
  // The near misses "clip.mp4.part", "clipmp4" and "dots.kes" show the pattern needs the dot and
  // must end the name.
  const std::vector<Case> cases{
      {"mp4", "A.MP4", true},     {"mp4", "clip.mp4", true},   {"mp4", "clip.Mp4", true},
      {"mp4", "clip.mp4.part", false}, {"mp4", "clipmp4", false}, {"webm", "x.WebM", true},
      {"kest", "dots.KEST", true}, {"kest", "dots.kes", false},
  };
  for (const auto& c : cases) {
    // Flags 0 give plain shell matching, so the brackets alone supply the case insensitivity.
    const bool matched = ::fnmatch(case_insensitive_glob(c.extension).c_str(), c.name, 0) == 0;
    EXPECT_EQ(matched, c.matches) << c.extension << " " << c.name;
  }
}

TEST(FilterPattern, ASaveAnswerGetsTheFilterExtensionUnlessItHasOne) {
  const std::vector<std::string> mp4{"mp4"};
  const std::vector<std::string> marks{"kest", "json"};
  const std::vector<std::string> none;
  struct Case {
    std::string path;
    // Held by reference; the named vectors live for the whole test, so the references stay valid.
    const std::vector<std::string>& extensions;
    std::string expected;
  };
  // "a.mp4.part" and "amp4" get ".mp4" because the extension must follow a dot at the very end;
  // "dots.JSON" matches the second extension in another case.
  const std::vector<Case> cases{
      {"/out/决赛", mp4, "/out/决赛.mp4"},
      {"/out/决赛.mp4", mp4, "/out/决赛.mp4"},
      {"/out/A.MP4", mp4, "/out/A.MP4"},
      {"/out/a.mov", mp4, "/out/a.mov.mp4"},
      {"/out/amp4", mp4, "/out/amp4.mp4"},
      {"/out/a.mp4.part", mp4, "/out/a.mp4.part.mp4"},
      {"/out/dots.JSON", marks, "/out/dots.JSON"},
      {"/out/dots", marks, "/out/dots.kest"},
      {"/out/dots", none, "/out/dots"},
  };
  for (const auto& c : cases) EXPECT_EQ(with_filter_extension(c.path, c.extensions), c.expected) << c.path;
}

}  // namespace
}  // namespace kestrova
