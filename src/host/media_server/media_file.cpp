#include "host/media_server/media_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace kestrova {
namespace {

int open_without_links(const std::string& path) {
  // O_NONBLOCK: a FIFO put in place of a granted file must not hang the open.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  open_how how{};
  how.flags = kFlags;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
  // Kernels before 5.6: at least the last component must not be a link.
  return ::open(path.c_str(), kFlags | O_NOFOLLOW);
}

}  // namespace

std::optional<MediaFile> MediaFile::open(const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  const int fd = open_without_links(path);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  // Players read on from where they seek; let the kernel read ahead generously.
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return MediaFile(fd, static_cast<std::uint64_t>(st.st_size));
}

MediaFile::MediaFile(MediaFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }

MediaFile::~MediaFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::size_t> MediaFile::read_at(std::uint64_t offset, std::span<char> into) const {
  for (;;) {
    const ssize_t n = ::pread(fd_, into.data(), into.size(), static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::nullopt;
  }
}

}  // namespace kestrova
