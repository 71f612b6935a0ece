#include "commands/receiver/state/uuid_v4.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

namespace kestrova::receiver {

std::optional<std::string> random_uuid_v4() {
  std::uint8_t b[16];
  std::size_t filled = 0;
  while (filled < sizeof b) {
    const ssize_t n = getrandom(b + filled, sizeof b - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    filled += static_cast<std::size_t>(n);
  }
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[b[i] >> 4];
    out += kHex[b[i] & 0xF];
  }
  return out;
}

}  // namespace kestrova::receiver
