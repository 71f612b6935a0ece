#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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
  /// Reads up to `into.size()` bytes at `offset`; blocking. Answers the count
  /// (0 when the file ended early) or nothing on a read error.
  std::optional<std::size_t> read_at(std::uint64_t offset, std::span<char> into) const;

 private:
  MediaFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  std::uint64_t size_;
};

}  // namespace kestrova
