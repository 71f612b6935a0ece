/*
 * Checks the lexical path helpers against tables of input and expected output, printing the
 * failing input with each mismatch.
 */
#include "platform/path_text.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(PathText, RebuildsFromComponents) {
  // Covers repeated separators, dropped inner ".", kept "..", the root and the empty path, a kept
  // leading "./", and characters such as '?' and '*' passed through as they are.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/a//b/./c/", "/a/b/c"}, {"//x", "/x"},   {"/a/../b", "/a/../b"}, {"/", "/"},
      {"", ""},                 {"./a/./b", "./a/b"}, {"a/.", "a"},    {"/v/x?*.mp4", "/v/x?*.mp4"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(rebuilt_path(in), out) << in;
}

TEST(PathText, SplitsTheLastComponent) {
  struct Case {
    std::string_view path;
    std::optional<std::string> parent;
    std::optional<std::string> name;
  };
  // Trailing separators and "." after the name are trimmed before the split, and ".." yields its
  // parent but no name.
  const Case cases[] = {
      {"/videos/match.mp4", "/videos", "match.mp4"},
      {"/videos//match.mp4/", "/videos", "match.mp4"},
      {"/videos/./match.mp4/.", "/videos", "match.mp4"},
      {"/match.mp4", "/", "match.mp4"},
      {"match.mp4", "", "match.mp4"},
      {"/videos/..", "/videos", std::nullopt},
      {"/", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const PathTail tail = split_path_tail(c.path);
    EXPECT_EQ(tail.parent, c.parent) << c.path;
    EXPECT_EQ(tail.name, c.name) << c.path;
  }
}

TEST(PathText, StemsAndJoins) {
  EXPECT_EQ(file_stem("match.final.mp4"), "match.final");
  // A dot only in front marks no extension, while a later dot in the same name still splits it.
  EXPECT_EQ(file_stem(".hidden"), ".hidden");
  EXPECT_EQ(file_stem(".hidden.mp4"), ".hidden");
  EXPECT_EQ(file_stem("noext"), "noext");
  EXPECT_EQ(join_path("/", "a_clips"), "/a_clips");
  EXPECT_EQ(join_path("", "a_clips"), "a_clips");
  EXPECT_EQ(join_path("/v", "a_clips"), "/v/a_clips");
}

}  // namespace
}  // namespace kestrova
