#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace kestrova {

/// The value of one hexadecimal digit of either case; -1 for any other character.
inline int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// Two lowercase hexadecimal digits per byte, high nibble first: {0x0f, 0xa0} -> "0fa0".
std::string hex_lower(std::span<const std::uint8_t> bytes);

}  // namespace kestrova
