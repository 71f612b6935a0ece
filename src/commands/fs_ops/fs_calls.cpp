/*
 * Wraps the system calls behind the file commands. Each public function refuses a path that holds
 * a NUL byte before making any call, then turns a failure into os_error_text wording; an empty
 * answer means success. remove_tree walks folders by descriptor through remove_tree_at. make_dirs
 * climbs by recursion toward a level that exists. read_utf8_file reads under a byte cap before it
 * checks the encoding.
 */
#include "commands/fs_ops/fs_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/bounded_read.h"
#include "platform/os_error.h"
#include "platform/path_text.h"
#include "text/utf8.h"

namespace kestrova::commands {
namespace {

// A std::string can hold a NUL, and c_str() would cut the path there, so such paths are refused
// rather than acted on in shortened form.
bool has_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

std::optional<std::string> result_of(int rc) {
  if (rc == 0) return std::nullopt;
  // errno is read straight after the call that set it, so callers must pass the call's return
  // value in directly.
  return os_error_text(errno);
}

/// Removes `name` inside the folder `parent` and, when it is a folder,
/// everything in it. Works through descriptors so that a folder swapped for a
/// link half-way is unlinked, never followed. Answers 0 or an errno.
int remove_tree_at(int parent, const char* name) {
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR means a non-folder and ELOOP a link that O_NOFOLLOW refused. Both are unlinked as
    // plain entries; any other error ends the walk.
    if (errno != ENOTDIR && errno != ELOOP) return errno;
    return ::unlinkat(parent, name, 0) == 0 ? 0 : errno;
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      error = errno;
      break;
    }
    const std::string_view child = entry->d_name;
    if (child == "." || child == "..") continue;
    // An unknown entry type takes the folder path too. For a non-folder, the openat there fails
    // with ENOTDIR and the entry is unlinked instead.
    error = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN ? remove_tree_at(fd, entry->d_name)
            : ::unlinkat(fd, entry->d_name, 0) == 0                ? 0
                                                                   : errno;
    if (error) break;
  }
  ::closedir(dir);
  if (error) return error;
  return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

bool is_dir(const std::string& path) {
  const auto st = stat_following(path);
  return st && S_ISDIR(st->st_mode);
}

}  // namespace

std::optional<struct stat> stat_following(const std::string& path) {
  struct stat st {};
  if (has_nul(path) || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

std::optional<std::string> remove_file(const std::string& path) {
  if (has_nul(path)) return std::string(kNulInPath);
  return result_of(::unlink(path.c_str()));
}

std::optional<std::string> remove_empty_dir(const std::string& path) {
  if (has_nul(path)) return std::string(kNulInPath);
  return result_of(::rmdir(path.c_str()));
}

std::optional<std::string> remove_tree(const std::string& path) {
  if (has_nul(path)) return std::string(kNulInPath);
  const int error = remove_tree_at(AT_FDCWD, path.c_str());
  if (error == 0) return std::nullopt;
  return os_error_text(error);
}

std::optional<std::string> make_dirs(const std::string& path) {
  if (has_nul(path)) return std::string(kNulInPath);
  if (path.empty()) return std::nullopt;
  // Try the folder itself first: the common case (parent exists) costs one call.
  if (::mkdir(path.c_str(), 0777) == 0) return std::nullopt;
  // Any failure other than a missing parent, such as EEXIST, counts as success only when a folder
  // already stands there; a file in the way keeps the error.
  if (const int error = errno; error != ENOENT) {
    if (is_dir(path)) return std::nullopt;
    return os_error_text(error);
  }
  // For "a/b/c" with only "a" present: "a/b/c" fails with ENOENT, the recursion makes "a/b", and
  // then "a/b/c" is tried again and made.
  const auto parent = split_path_tail(path).parent;
  if (!parent) return std::string("failed to create whole tree");
  if (auto error = make_dirs(*parent)) return error;
  if (::mkdir(path.c_str(), 0777) == 0) return std::nullopt;
  const int error = errno;
  if (is_dir(path)) return std::nullopt;  // made by someone else meanwhile
  return os_error_text(error);
}

FileText read_utf8_file(const std::string& path, std::size_t limit) {
  if (has_nul(path)) return {{}, std::string(kNulInPath)};
  BoundedRead read = read_bounded(path, limit);
  // A read error is reported before the size check, and the size check before the encoding check,
  // so an oversized file is never decoded.
  if (read.error) return {{}, os_error_text(read.error)};
  if (read.too_large) return {{}, too_large_text(limit)};
  if (find_utf8_error(read.bytes)) return {{}, std::string("stream did not contain valid UTF-8")};
  return {std::move(read.bytes), std::nullopt};
}

}  // namespace kestrova::commands
