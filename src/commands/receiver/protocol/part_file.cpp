#include "commands/receiver/protocol/part_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "commands/receiver/state/media_path.h"

namespace kestrova::receiver {

namespace {
constexpr off_t kWriteOutStep = 8 * 1024 * 1024;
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

std::optional<PartFileContent> rehash_part_file(const RecordingFolder& folder, const std::string& name) {
  if (!is_plain_component(name)) return std::nullopt;
  const int fd = ::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  PartFileContent content;
  std::vector<char> buffer(1024 * 1024);
  bool failed = false;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    content.hasher.update(buffer.data(), static_cast<std::size_t>(n));
    content.length += static_cast<std::uint64_t>(n);
  }
  ::close(fd);
  if (failed) return std::nullopt;
  return content;
}

}  // namespace kestrova::receiver
