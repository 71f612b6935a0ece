#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrova {

/// A granted file opened for serving; closes itself.
class MediaFile {
 public:
  /// Opens `path` for reading without following any link on the way (the
  /// grant already resolved them), and only when it is a regular file.
  static std::optional<MediaFile> open(const std::string& path);

  MediaFile(MediaFile&& other) noexcept;
  MediaFile& operator=(MediaFile&&) = delete;
  ~MediaFile();

  std::uint64_t size() const { return size_; }
  /// How far one send_to call got.
  struct Sent {
    std::uint64_t bytes = 0;
    bool socket_full = false;  ///< stopped because the non-blocking socket would block
    bool failed = false;       ///< a read or socket error, or the file ended early
  };
  /// Sends up to `count` bytes from `offset` straight from the file to the
  /// non-blocking socket `socket_fd`, without copying them through this
  /// process, until done or the socket has stayed full for a moment; blocking.
  Sent send_to(int socket_fd, std::uint64_t offset, std::uint64_t count) const;

 private:
  MediaFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  std::uint64_t size_;
};

}  // namespace kestrova
