#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>

#include "runtime/runtime.h"
#include "commands/fs_ops/error_details.h"

namespace kestrova::commands {

// The system calls the file commands make. Each failure comes back as the
// detail text the page sees; nothing means success.

/// The metadata of `path`, links followed; nothing on any failure.
std::optional<struct stat> stat_following(const std::string& path);

/// Removes a file (or a link, or any non-folder entry).
std::optional<std::string> remove_file(const std::string& path);

/// Removes a folder only if it is empty.
std::optional<std::string> remove_empty_dir(const std::string& path);

/// Removes a folder with everything in it, never following a link: a link is
/// removed itself, wherever it points.
std::optional<std::string> remove_tree(const std::string& path);

/// Creates a folder and every missing level above it; an existing folder is fine.
std::optional<std::string> make_dirs(const std::string& path);

/// The whole file as UTF-8 text, or the reason it cannot be read as such;
/// a file of more than `limit` bytes is refused unread.
struct FileText {
  std::string text;
  std::optional<std::string> error;
};
FileText read_utf8_file(const std::string& path, std::size_t limit);

/// Runs `f` (which answers an optional error detail) on the blocking pool; a
/// pool that cannot run it is an error of its own.
template <class F>
asio::awaitable<std::optional<std::string>> blocking_fs_call(Runtime& runtime, F f) {
  try {
    co_return co_await runtime.run_blocking(std::move(f));
  } catch (...) {
    co_return std::string(kBackgroundTaskFailed);
  }
}

}  // namespace kestrova::commands
