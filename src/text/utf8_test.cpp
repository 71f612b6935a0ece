#include "text/utf8.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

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
    EXPECT_EQ(lossy_utf8(c.bytes), c.lossy);
  }
}

}  // namespace
}  // namespace kestrova
