/*
 * Reads the source's size and modification time through stat and hands them, with the path, to
 * proxy_key; a failed stat becomes a failed outcome carrying errno's message.
 */
#include "commands/proxy/proxy_cache.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "commands/proxy/proxy_key.h"

namespace kestrova::commands {

Outcome<std::string> cache_key(const std::string& video_path) {
  struct stat st {};
  if (::stat(video_path.c_str(), &st) != 0) {
    return Outcome<std::string>::fail("读取视频元数据失败: " + std::system_category().message(errno));
  }
  std::uint64_t mtime_ms = 0;
  // Negative seconds, a time before 1970, leave the time at 0.
  if (st.st_mtim.tv_sec >= 0) {
    // For example, tv_sec 1714558830 and tv_nsec 123456789 give 1714558830123.
    mtime_ms = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 + static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1000000;
  }
  return Outcome<std::string>::ok(proxy_key(video_path, static_cast<std::uint64_t>(st.st_size), mtime_ms));
}

}  // namespace kestrova::commands
