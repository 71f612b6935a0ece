/*
 * Turns 16 random bytes into a hyphenated UUID string after setting its version and variant bits.
 */
#include "commands/receiver/state/uuid_v4.h"

#include <cstdint>
#include <span>

#include "platform/random_bytes.h"
#include "text/hex.h"

namespace kestrova::receiver {

std::optional<std::string> random_uuid_v4() {
  std::uint8_t b[16];
  if (!fill_random(b)) return std::nullopt;
  // The high nibble of byte 6 becomes 4 for version 4, and the top two bits of byte 8 become 10
  // for the variant.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  const std::span<const std::uint8_t> bytes(b);
  return hex_lower(bytes.subspan(0, 4)) + '-' + hex_lower(bytes.subspan(4, 2)) + '-' + hex_lower(bytes.subspan(6, 2)) +
         '-' + hex_lower(bytes.subspan(8, 2)) + '-' + hex_lower(bytes.subspan(10, 6));
}

}  // namespace kestrova::receiver
