#include "commands/receiver/protocol/part_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "commands/receiver/state/media_path.h"

namespace kestrova::receiver {

namespace {

constexpr off_t kWriteOutStep = 8 * 1024 * 1024;

std::optional<PartIdentity> identity_at(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return identity_of(st);
}

/// File times come from a clock that advances in ticks of several
/// milliseconds: a write in the tick of the last one would leave them as they
/// were. A time the clock has already passed cannot be given to a later write.
std::optional<PartIdentity> stamp_at(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  if (times[1].tv_nsec > 0) {
    --times[1].tv_nsec;
  } else {
    --times[1].tv_sec;
    times[1].tv_nsec = 999'999'999;
  }
  if (::futimens(fd, times) != 0) return std::nullopt;
  return identity_at(fd);
}

}  // namespace

std::optional<PartFile> PartFile::open_for_append(const RecordingFolder& folder, const std::string& name) {
  if (!is_plain_component(name)) return std::nullopt;
  const int fd = ::openat(folder.fd(), name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return std::nullopt;
  return PartFile(fd);
}

PartFile::~PartFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool PartFile::append(const char* data, std::size_t size) const {
  const off_t start = ::lseek(fd_, 0, SEEK_END);
  const std::size_t total = size;
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  // Start writing the bytes out now, so the sync before the final rename
  // finds little left to do and the disk works while the network does. In
  // whole steps of several MiB: the disk takes a few large writes faster
  // than many small ones, however small the pieces arrive.
  if (start >= 0) {
    const off_t from = start / kWriteOutStep * kWriteOutStep;
    const off_t to = (start + static_cast<off_t>(total)) / kWriteOutStep * kWriteOutStep;
    if (to > from) ::sync_file_range(fd_, from, to - from, SYNC_FILE_RANGE_WRITE);
  }
  return true;
}

std::optional<std::uint64_t> PartFile::length() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<PartIdentity> PartFile::identity() const { return identity_at(fd_); }

std::optional<PartIdentity> PartFile::stamp() const { return stamp_at(fd_); }

bool PartFile::is_at(const RecordingFolder& folder, const std::string& name) const {
  struct stat own {};
  const auto named = folder.stat(name, false);
  if (::fstat(fd_, &own) != 0 || !named) return false;
  return own.st_dev == named->st_dev && own.st_ino == named->st_ino;
}

bool PartFile::truncate(std::uint64_t size) const { return ::ftruncate(fd_, static_cast<off_t>(size)) == 0; }

bool PartFile::sync() const { return ::fdatasync(fd_) == 0; }

bool PartFile::close() {
  const int fd = fd_;
  fd_ = -1;
  return ::close(fd) == 0;
}

std::optional<PartFileContent> rehash_part_file(const RecordingFolder& folder, const std::string& name,
                                                std::uint64_t limit) {
  if (!is_plain_component(name)) return std::nullopt;
  const int fd = ::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  PartFileContent content;
  std::vector<char> buffer(1024 * 1024);
  bool failed = false;
  while (content.length < limit) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), limit - content.length));
    const ssize_t n = ::read(fd, buffer.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    content.hasher.update(buffer.data(), static_cast<std::size_t>(n));
    content.length += static_cast<std::uint64_t>(n);
  }
  if (!failed) content.identity = stamp_at(fd);
  ::close(fd);
  if (failed) return std::nullopt;
  return content;
}

}  // namespace kestrova::receiver
