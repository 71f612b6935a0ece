// The folder reading behind list_dir_files: directory streams and metadata.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "commands/fs_ops/dir_entry_info.h"
#include "commands/fs_ops/error_details.h"
#include "platform/os_error.h"
#include "text/utf8.h"
#include "platform/path_text.h"

namespace kestrova::commands {
namespace {

struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirStream = std::unique_ptr<DIR, CloseDir>;

enum class Kind { File, Folder, Other };

/// What the entry is with links followed; a dangling link or a failing
/// lookup is neither file nor folder.
Kind kind_of(int dir_fd, const char* name) {
  struct stat st {};
  if (::fstatat(dir_fd, name, &st, 0) != 0) return Kind::Other;
  if (S_ISREG(st.st_mode)) return Kind::File;
  if (S_ISDIR(st.st_mode)) return Kind::Folder;
  return Kind::Other;
}

/// The next visible entry, nothing at the end; a failing read sets `error`
/// to the system's message alone, as the page expects it.
const dirent* next_visible(DIR* dir, std::optional<std::string>& error) {
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) error = os_error_text(errno);
      return nullptr;
    }
    if (entry->d_name[0] != '.') return entry;  // hidden names, "." and ".." alike
  }
}

/// Adds the files of the sub-folder `name` of `parent`; folders deeper down are not looked at.
void list_sub_folder(DIR* parent, const char* name, const std::string& folder_path, DirListing& out) {
  const int fd = ::openat(::dirfd(parent), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DirStream dir(fd >= 0 ? ::fdopendir(fd) : nullptr);
  if (!dir) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    out.error = "读取子目录失败: " + os_error_text(error);
    return;
  }
  const std::string sub_dir = lossy_utf8(name);
  while (const dirent* entry = next_visible(dir.get(), out.error)) {
    if (kind_of(::dirfd(dir.get()), entry->d_name) != Kind::File) continue;
    std::string file_name = lossy_utf8(entry->d_name);
    out.entries.push_back({join_path(folder_path, file_name), std::move(file_name), sub_dir});
  }
}

}  // namespace

DirListing list_files_one_level(const std::string& dir_path) {
  DirListing out;
  DirStream dir(::opendir(dir_path.c_str()));
  if (!dir) {
    out.error = "读取目录失败: " + os_error_text(errno);
    return out;
  }
  while (const dirent* entry = next_visible(dir.get(), out.error)) {
    std::string name = lossy_utf8(entry->d_name);
    std::string path = join_path(dir_path, name);
    switch (kind_of(::dirfd(dir.get()), entry->d_name)) {
      case Kind::File:
        out.entries.push_back({std::move(path), std::move(name), std::nullopt});
        break;
      case Kind::Folder:
        list_sub_folder(dir.get(), entry->d_name, path, out);
        break;
      case Kind::Other:
        break;
    }
    if (out.error) break;
  }
  if (out.error) out.entries.clear();
  return out;
}

}  // namespace kestrova::commands
