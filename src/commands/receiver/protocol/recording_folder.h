#pragma once
// Blocking file work; run it on the runtime's blocking pool, never on a worker.

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace kestrova::receiver {

/// A recording's folder directly in the media folder, held open. Every file
/// of a recording is reached through it, and it is opened without following a
/// symbolic link in its place: a folder swapped for a link cannot send the
/// phone's bytes, or a rename or removal, anywhere outside the media folder.
class RecordingFolder {
 public:
  /// Opens the folder `name` in `media_dir`; nothing when it is missing, a
  /// symbolic link or no folder. Names here and below are plain components
  /// (see media_path.h); any other is refused.
  static std::optional<RecordingFolder> open(const std::filesystem::path& media_dir, const std::string& name);
  /// The same, making the media folder and the recording's folder first
  /// where they are missing.
  static std::optional<RecordingFolder> make(const std::filesystem::path& media_dir, const std::string& name);

  RecordingFolder(RecordingFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  RecordingFolder& operator=(RecordingFolder&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  RecordingFolder(const RecordingFolder&) = delete;
  ~RecordingFolder();

  /// The folder's descriptor, for the *at calls of the files in it.
  int fd() const { return fd_; }

  /// The metadata of the entry `name`; a symbolic link there is followed only with `follow`.
  std::optional<struct stat> stat(const std::string& name, bool follow) const;
  /// Removes the file `name`.
  bool remove(const std::string& name) const;
  /// Renames the file `from` to `to`, replacing a file named `to`.
  bool rename(const std::string& from, const std::string& to) const;

 private:
  explicit RecordingFolder(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace kestrova::receiver
