/*
 * Builds a cache key by hashing, with SHA-256, the path bytes followed by the size and
 * modification time in fixed-width little-endian form, keeping the first 8 digest bytes as hex.
 */
#include "commands/proxy/proxy_key.h"

#include <openssl/sha.h>

#include <array>
#include <span>

#include "text/hex.h"

namespace kestrova::commands {
namespace {

template <std::size_t N>
std::array<unsigned char, N> little_endian(std::uint64_t value) {
  std::array<unsigned char, N> bytes{};
  // The low byte is written first, so 0x0102 gives bytes 0x02, 0x01; when N exceeds 8, the bytes
  // past the eighth stay 0.
  for (std::size_t i = 0; i < 8 && i < N; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  return bytes;
}

}  // namespace

std::string proxy_key(std::string_view video_path, std::uint64_t size, std::uint64_t mtime_ms) {
  const auto size_bytes = little_endian<8>(size);
  const auto time_bytes = little_endian<16>(mtime_ms);  // the high 8 bytes stay 0
  std::string message(video_path);
  message.append(reinterpret_cast<const char*>(size_bytes.data()), size_bytes.size());
  message.append(reinterpret_cast<const char*>(time_bytes.data()), time_bytes.size());
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest.data());
  // 8 bytes give 16 lowercase hex digits.
  return hex_lower(std::span(digest).first(8));
}

}  // namespace kestrova::commands
