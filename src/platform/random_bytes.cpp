/*
 * Fills a buffer from getrandom in a loop, since one call may return fewer bytes than asked.
 */
#include "platform/random_bytes.h"

#include <sys/random.h>

#include <cerrno>

namespace kestrova {

bool fill_random(std::span<std::uint8_t> out) {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t n = ::getrandom(out.data() + filled, out.size() - filled, 0);
    // A call cut short by a signal is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    filled += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace kestrova
