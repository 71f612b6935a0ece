#include "commands/receiver/protocol/recording_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "commands/receiver/state/media_path.h"

namespace kestrova::receiver {

namespace {

/// Opens `name` in the folder `parent` if it is a folder itself, not a link to one.
int open_folder_at(int parent, const std::string& name) {
  if (!is_plain_component(name)) return -1;
  return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

/// The media folder itself is the user's: a link to it is taken as it is.
int open_media(const std::filesystem::path& media_dir) {
  return ::open(media_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

std::optional<RecordingFolder> RecordingFolder::open(const std::filesystem::path& media_dir, const std::string& name) {
  const int media = open_media(media_dir);
  if (media < 0) return std::nullopt;
  const int fd = open_folder_at(media, name);
  ::close(media);
  if (fd < 0) return std::nullopt;
  return RecordingFolder(fd);
}

std::optional<RecordingFolder> RecordingFolder::make(const std::filesystem::path& media_dir, const std::string& name) {
  std::error_code ec;
  std::filesystem::create_directories(media_dir, ec);
  if (ec) return std::nullopt;
  const int media = open_media(media_dir);
  if (media < 0) return std::nullopt;
  // A link already under the name makes this fail with EEXIST, and the open
  // below refuses it.
  if (is_plain_component(name) && ::mkdirat(media, name.c_str(), 0777) != 0 && errno != EEXIST) {
    ::close(media);
    return std::nullopt;
  }
  const int fd = open_folder_at(media, name);
  ::close(media);
  if (fd < 0) return std::nullopt;
  return RecordingFolder(fd);
}

RecordingFolder::~RecordingFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<struct stat> RecordingFolder::stat(const std::string& name, bool follow) const {
  struct stat st {};
  if (!is_plain_component(name) || ::fstatat(fd_, name.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  return st;
}

bool RecordingFolder::remove(const std::string& name) const {
  return is_plain_component(name) && ::unlinkat(fd_, name.c_str(), 0) == 0;
}

bool RecordingFolder::rename(const std::string& from, const std::string& to) const {
  return is_plain_component(from) && is_plain_component(to) && ::renameat(fd_, from.c_str(), fd_, to.c_str()) == 0;
}

}  // namespace kestrova::receiver
