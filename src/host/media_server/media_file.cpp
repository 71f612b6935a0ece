#include "host/media_server/media_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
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
  return MediaFile(fd, static_cast<std::uint64_t>(st.st_size), st.st_dev, st.st_ino);
}

MediaFile::MediaFile(MediaFile&& other) noexcept
    : fd_(other.fd_), size_(other.size_), device_(other.device_), inode_(other.inode_) {
  other.fd_ = -1;
}

MediaFile::~MediaFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool MediaFile::still_named_by(const std::string& path) {
  // While this file is open its inode number cannot go to another file, so
  // the same device and inode is the same file. A link put in place of it
  // is a different inode, whatever it points at.
  if (path.find('\0') != std::string::npos) return false;
  struct stat st {};
  if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (st.st_dev != device_ || st.st_ino != inode_) return false;
  size_ = static_cast<std::uint64_t>(st.st_size);
  return true;
}

MediaFile::Sent MediaFile::send_to(int socket_fd, std::uint64_t offset, std::uint64_t count) const {
  Sent sent;
  while (sent.bytes < count) {
    auto at = static_cast<off_t>(offset + sent.bytes);
    // The kernel moves at most about 2 GiB per call anyway.
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count - sent.bytes, 1u << 30));
    const ssize_t n = ::sendfile(socket_fd, fd_, &at, step);
    if (n > 0) {
      sent.bytes += static_cast<std::uint64_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      sent.socket_full = true;
      break;
    } else {
      sent.failed = true;  // n == 0: the file is shorter than its answer promised
      break;
    }
  }
  return sent;
}

MediaFile* KeptMediaFile::at(const std::string& path) {
  if (file_ && file_->still_named_by(path)) return &*file_;
  file_.reset();
  if (auto opened = MediaFile::open(path)) file_.emplace(std::move(*opened));
  return file_ ? &*file_ : nullptr;
}

}  // namespace kestrova
