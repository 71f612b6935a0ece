#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrova::commands {

/// The cache key of a source: the first 8 bytes of SHA-256 over the path's
/// bytes as given, the size (u64, little-endian) and the modification time in
/// whole milliseconds since 1970 (u128, little-endian), as 16 lowercase hex
/// digits. Made from metadata only, so computing it reads no video data.
std::string proxy_key(std::string_view video_path, std::uint64_t size, std::uint64_t mtime_ms);

}  // namespace kestrova::commands
