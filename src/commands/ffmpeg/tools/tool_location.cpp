/*
 * Finds the ffmpeg and ffprobe executables. The search tries the running program's folder, then
 * fixed folders, and falls back to the bare name. ffmpeg_path and ffprobe_path each run it once
 * through a process-wide cell and keep the answer.
 */
#include "commands/ffmpeg/tools/tool_location.h"

#include <mutex>
#include <system_error>

namespace kestrova::commands {
namespace {

/// A process-wide tool path, written once by whichever command needs it
/// first; later reads take no lock.
class ToolCell {
 public:
  explicit ToolCell(std::string_view name) : name_(name) {}

  const std::filesystem::path& get() {
    // call_once makes concurrent first callers wait for a single search; the returned reference
    // stays valid because path_ is written only here.
    std::call_once(once_, [this] { path_ = resolve_executable(name_); });
    return path_;
  }

 private:
  // Points at the literals given to FFMPEG and FFPROBE, which last for the whole program.
  std::string_view name_;
  std::once_flag once_;
  std::filesystem::path path_;
};

ToolCell FFMPEG{"ffmpeg"};
ToolCell FFPROBE{"ffprobe"};

std::optional<std::filesystem::path> executable_dir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // When the link cannot be read, the search simply skips the executable's folder.
  if (ec || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

}  // namespace

std::filesystem::path resolve_executable_in(std::string_view name, const std::optional<std::filesystem::path>& exe_dir,
                                            std::span<const std::string_view> folders) {
  for (const auto& candidate : tool_candidates(exe_dir, name, folders)) {
    std::error_code ec;
    // The error_code overload turns an unreadable or dangling candidate into a false answer
    // instead of an exception.
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return std::filesystem::path(name);
}

std::filesystem::path resolve_executable(std::string_view name) {
  return resolve_executable_in(name, executable_dir(), kToolFolders);
}

const std::filesystem::path& ffmpeg_path() { return FFMPEG.get(); }

const std::filesystem::path& ffprobe_path() { return FFPROBE.get(); }

}  // namespace kestrova::commands
