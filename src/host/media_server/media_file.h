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

  /// True when `path` still names this very file, as the last component and
  /// not through a link: then it can be served again without opening it
  /// again, and its size is taken anew, as the file may have grown or shrunk.
  /// False when the path is gone, or was replaced by another file or a link:
  /// the path must then be opened again.
  bool still_named_by(const std::string& path);

  /// How far one send_to call got.
  struct Sent {
    std::uint64_t bytes = 0;
    bool socket_full = false;  ///< stopped because the non-blocking socket would block
    bool failed = false;       ///< a read or socket error, or the file ended early
  };
  /// Sends up to `count` bytes from `offset` straight from the file to the
  /// non-blocking socket `socket_fd`, without copying them through this
  /// process, until done or the socket is full. Never waits for the socket;
  /// waits for the disk only where the bytes are not in the page cache.
  Sent send_to(int socket_fd, std::uint64_t offset, std::uint64_t count) const;

 private:
  MediaFile(int fd, std::uint64_t size, std::uint64_t device, std::uint64_t inode)
      : fd_(fd), size_(size), device_(device), inode_(inode) {}
  int fd_;
  std::uint64_t size_;
  std::uint64_t device_;
  std::uint64_t inode_;
};

/// The file a connection answered its last request from, kept open for the
/// next one: a player asks for the same file again at every seek.
class KeptMediaFile {
 public:
  /// The file at `path` (a granted path: the grant is the caller's to check
  /// first, every time): the kept one when the path names that very file,
  /// else opened anew as MediaFile::open does. Nothing when it cannot be opened.
  MediaFile* at(const std::string& path);

 private:
  std::optional<MediaFile> file_;
};

}  // namespace kestrova
