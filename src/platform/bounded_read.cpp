/*
 * Reads a whole file under a byte ceiling, checking the size fstat reports before reading and the
 * running total while reading, and builds the refusal text.
 */
#include "platform/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kestrova {

BoundedRead read_bounded(const std::string& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {.error = errno};
  BoundedRead out;
  struct stat st {};
  // A reported size of zero (devices, empty files) skips the early check; the loop enforces the
  // limit instead.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    if (static_cast<unsigned long long>(st.st_size) > limit) {
      ::close(fd);
      return {.too_large = true};
    }
    out.bytes.reserve(static_cast<std::size_t>(st.st_size));
  }
  char chunk[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      out.error = errno;
      break;
    }
    if (got == 0) break;
    // Compared against the room left, so the sum never overflows: limit 9, a 10-byte read gives 10
    // > 9.
    if (static_cast<std::size_t>(got) > limit - out.bytes.size()) {
      out.too_large = true;
      break;
    }
    out.bytes.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  // A failed or refused read never returns partial bytes.
  if (out.error || out.too_large) out.bytes = std::string();
  return out;
}

std::string too_large_text(std::size_t limit) {
  // Whole MiB, rounded down.
  return "文件过大（超过 " + std::to_string(limit / (1024 * 1024)) + " MiB）";
}

}  // namespace kestrova
