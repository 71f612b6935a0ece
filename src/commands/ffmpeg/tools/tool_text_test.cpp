/*
 * Pins the text helpers with input and expected pairs: lossy_utf8's one-replacement-per-run rule,
 * version_line's first-line cut, and trim_space at both ends.
 */
#include "commands/ffmpeg/tools/tool_text.h"

#include <gtest/gtest.h>

namespace kestrova::commands {
namespace {

TEST(LossyUtf8, ReplacesEachInvalidSequenceOnce) {
  // A byte that cannot start a sequence is a run of its own. In "\xF4\x90\x80\x80", 90 is outside
  // F4's second-byte range, so F4 alone is replaced; then 90, 80 and 80 each fail as lead bytes,
  // giving four replacements in all.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain ascii", "plain ascii"},
      {"中文 ok", "中文 ok"},
      {"a\xFF" "b", "a\uFFFD" "b"},
      {"\xE4\xB8", "\uFFFD"},                  // a character cut off at the end
      {"\xE4\xB8" "x", "\uFFFD" "x"},          // ... or in the middle
      {"\xC0\xAF", "\uFFFD\uFFFD"},            // overlong form
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xF0\x9F\x98\x80", "\U0001F600"},
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(lossy_utf8(in), out);
}

// A banner that starts with a line feed gives an empty line, not the fallback, which only empty
// output gets.
TEST(VersionLine, IsTheFirstLineOfTheBanner) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ffmpeg version 5.1.9 Copyright\nbuilt with gcc\nconfiguration: ...\n", "ffmpeg version 5.1.9 Copyright"},
      {"ffmpeg version 6\r\nmore\r\n", "ffmpeg version 6"},
      {"", "unknown version"},
      {"\nffmpeg version 6\n", ""},
      {"no line end", "no line end"},
      {"bad \xFF byte\n", "bad \uFFFD byte"},
  };
  for (const auto& [out, line] : cases) EXPECT_EQ(version_line(out), line);
}

TEST(TrimSpace, RemovesBlanksAndLineEndsAtBothEnds) {
  EXPECT_EQ(trim_space(" \t12.5\r\n"), "12.5");
  EXPECT_EQ(trim_space("a b"), "a b");
  EXPECT_EQ(trim_space("\n\n"), "");
}

}  // namespace
}  // namespace kestrova::commands
