#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kestrova {
namespace {

// For "\xE5\xB0.mp4", the lead 0xE5 needs three bytes; 0xB0 fits but '.' does not. The error
// therefore spans two bytes and becomes one U+FFFD.
TEST(Utf8, ReplacesEachMaximalIllFormedPart) {
  struct Case {
    std::string_view bytes;
    bool valid;
    std::string_view lossy;
  };
  const Case cases[] = {
      {"plain.mp4", true, "plain.mp4"},
      {"\xE5\xB0\x84\xE9\x97\xA8.mp4", true, "\xE5\xB0\x84\xE9\x97\xA8.mp4"},  // 射门
      {"a\xFF" "b", false, "a\xEF\xBF\xBD" "b"},
      {"\xE5\xB0.mp4", false, "\xEF\xBF\xBD.mp4"},                      // truncated: one replacement
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong '/': two
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xF0\x9F\x8E\xAC", true, "\xF0\x9F\x8E\xAC"},                   // 🎬
      {"x\xF0\x9F\x8E", false, "x\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(!find_utf8_error(c.bytes).has_value(), c.valid) << c.lossy;
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.lossy;
    EXPECT_EQ(lossy_utf8(c.bytes), c.lossy);
  }
}

// For "\xE4\xB8", the input ends inside the character and error_len is empty, so lossy_utf8
// replaces everything that is left with one U+FFFD.
TEST(LossyUtf8, ReplacesEachInvalidSequenceOnce) {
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

}  // namespace
}  // namespace kestrova
