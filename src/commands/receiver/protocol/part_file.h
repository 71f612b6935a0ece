#pragma once
// Blocking file work of the manifest and upload routes; run it on the
// runtime's blocking pool, never on a worker.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "commands/receiver/protocol/recording_folder.h"
#include "commands/receiver/state/part_identity.h"
#include "commands/receiver/state/sha256.h"

namespace kestrova::receiver {

/// A partial file open for appending. A symbolic link under its name is never
/// followed, so a link planted under a ".part" name cannot send the phone's
/// bytes elsewhere.
class PartFile {
 public:
  /// Opens `name` in `folder` (creating it with 0666 less the umask, never
  /// truncating); nothing on failure.
  static std::optional<PartFile> open_for_append(const RecordingFolder& folder, const std::string& name);

  PartFile(PartFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  PartFile& operator=(PartFile&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  PartFile(const PartFile&) = delete;
  ~PartFile();

  /// Writes all of `data` at the end and starts writing it out to the disk;
  /// false when any write fails or takes nothing.
  bool append(const char* data, std::size_t size) const;
  /// The current length, or nothing when it cannot be read.
  std::optional<std::uint64_t> length() const;
  /// The file's identity now, or nothing when it cannot be read.
  std::optional<PartIdentity> identity() const;
  /// Sets the modification time one nanosecond before the last write's, so
  /// that any later write, however soon, changes it, and answers the identity
  /// after that; nothing when either fails.
  std::optional<PartIdentity> stamp() const;
  /// Whether `name` in `folder` is this very file now; a symbolic link there is not.
  bool is_at(const RecordingFolder& folder, const std::string& name) const;
  /// Cuts the file back to `size` bytes.
  bool truncate(std::uint64_t size) const;
  /// Waits until the data is on stable storage.
  bool sync() const;
  /// Closes now, reporting a failure of the close.
  bool close();

 private:
  explicit PartFile(int fd) : fd_(fd) {}
  int fd_ = -1;
};

/// What a partial file holds: the digest state over its bytes and their count.
struct PartFileContent {
  Sha256 hasher;
  std::uint64_t length = 0;
  /// The file's identity once read and stamped (`PartFile::stamp`); nothing
  /// when it could not be stamped.
  std::optional<PartIdentity> identity;
};

/// Reads the partial file `name` in `folder`, its first `limit` bytes at
/// most, through one 1 MiB buffer; nothing when it cannot be opened (a
/// symbolic link included) or a read fails.
std::optional<PartFileContent> rehash_part_file(const RecordingFolder& folder, const std::string& name,
                                                std::uint64_t limit = std::numeric_limits<std::uint64_t>::max());

}  // namespace kestrova::receiver
