/*
 * Turns bytes into lowercase hexadecimal text through a sixteen-character lookup table.
 */
#include "text/hex.h"

namespace kestrova {

std::string hex_lower(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    // For 0xa0, the high nibble 10 picks 'a' and the low nibble 0 picks '0'.
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

}  // namespace kestrova
