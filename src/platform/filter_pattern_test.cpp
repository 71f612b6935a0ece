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
  const std::vector<Case> cases{
      {"mp4", "A.MP4", true},     {"mp4", "clip.mp4", true},   {"mp4", "clip.Mp4", true},
      {"mp4", "clip.mp4.part", false}, {"mp4", "clipmp4", false}, {"webm", "x.WebM", true},
      {"kest", "dots.KEST", true}, {"kest", "dots.kes", false},
  };
  for (const auto& c : cases) {
    const bool matched = ::fnmatch(case_insensitive_glob(c.extension).c_str(), c.name, 0) == 0;
    EXPECT_EQ(matched, c.matches) << c.extension << " " << c.name;
  }
}

}  // namespace
}  // namespace kestrova
