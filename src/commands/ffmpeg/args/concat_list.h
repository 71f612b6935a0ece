#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::commands {

/// The list for ffmpeg's concat demuxer: one line "file '<path>'" per clip in
/// order, every "'" in a path written as '\'', lines joined by a single line
/// feed with none after the last.
std::string concat_list_text(const std::vector<std::string>& clip_paths);

/// True when a path holds a carriage return, a line feed or a NUL: in the
/// list such a name would end its line and smuggle in directives of its own.
bool breaks_concat_line(std::string_view path);

/// Where the list for `output_path` goes: "_concat_list.txt" in the output's
/// folder (the current folder for a bare file name); nothing when the output
/// has no parent (empty, or a file-system root).
std::optional<std::string> concat_list_path(std::string_view output_path);

/// Joining with the picture copied and the sound re-encoded in step: all
/// ffmpeg arguments but the output path.
std::vector<std::string> merge_args(const std::string& list_path);

}  // namespace kestrova::commands
