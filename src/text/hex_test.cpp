/*
 * Tests hex_lower against fixed byte-to-text cases, including empty input. It also reads the
 * encoding of every byte value back through hex_digit_value, and tests hex_digit_value on both
 * letter cases and neighbouring characters.
 */
#include "text/hex.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrova {
namespace {

TEST(HexLower, EncodesEachByteAsTwoLowercaseDigits) {
  const struct {
    std::vector<std::uint8_t> bytes;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{0x00}, "00"},
      {{0x09}, "09"},
      {{0x0f, 0xa0}, "0fa0"},
      {{0xff, 0x10, 0x01}, "ff1001"},
      {{0xde, 0xad, 0xbe, 0xef}, "deadbeef"},
      {{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0}, "123456789abcdef0"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex_lower(c.bytes), c.text);
}

TEST(HexLower, ReadsBackDigitByDigit) {
  std::vector<std::uint8_t> all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<std::uint8_t>(b));
  const std::string text = hex_lower(all);
  ASSERT_EQ(text.size(), 512u);
  for (int b = 0; b < 256; ++b) {
    // For byte 165 (0xa5), the characters at 330 and 331 are 'a' and '5', and 10 * 16 + 5 gives
    // back 165.
    EXPECT_EQ(hex_digit_value(text[2 * b]) * 16 + hex_digit_value(text[2 * b + 1]), b);
  }
}

// In ASCII, '/' and ':' sit just outside '0'..'9', and 'g' and 'G' just past 'f' and 'F'.
TEST(HexDigitValue, TakesEitherCaseAndNothingElse) {
  const struct {
    char c;
    int value;
  } cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'f', 15}, {'A', 10}, {'F', 15}, {'g', -1}, {'G', -1}, {'/', -1}, {':', -1}, {' ', -1}, {'\0', -1}};
  for (const auto& c : cases) EXPECT_EQ(hex_digit_value(c.c), c.value) << c.c;
}

}  // namespace
}  // namespace kestrova
