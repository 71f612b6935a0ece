#pragma once
#include <cstddef>
#include <string>

namespace kestrova {

/// The most a mark file may hold; a phone writes a few hundred KiB at most.
inline constexpr std::size_t kMarkFileLimit = std::size_t{64} * 1024 * 1024;

/// A whole file, or why there is none: the errno of a failed open or read,
/// or `too_large` when it holds more than the limit.
struct BoundedRead {
  std::string bytes;
  int error = 0;
  bool too_large = false;
};

/// Reads the file at `path` whole, refusing it when it holds more than
/// `limit` bytes: before reading when its size is known, and as soon as more
/// arrives from one whose size is not (a device, a growing file).
BoundedRead read_bounded(const std::string& path, std::size_t limit);

/// The reason shown for a refused file, e.g. "文件过大（超过 64 MiB）".
std::string too_large_text(std::size_t limit);

}  // namespace kestrova
