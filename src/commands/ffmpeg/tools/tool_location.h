#pragma once
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

#include "commands/ffmpeg/tools/tool_search.h"

namespace kestrova::commands {

/// The first candidate of `tool_candidates` that is a regular file (links
/// followed), or the bare name, which is then looked up in PATH when the tool
/// is started. Never fails: a failed lookup only moves on.
std::filesystem::path resolve_executable(std::string_view name);

/// The same search with the executable's folder and the fixed folders given.
std::filesystem::path resolve_executable_in(std::string_view name, const std::optional<std::filesystem::path>& exe_dir,
                                            std::span<const std::string_view> folders);

/// The ffmpeg every media command runs: resolved on first use, then fixed for
/// the life of the process (`FFMPEG`).
const std::filesystem::path& ffmpeg_path();

/// The same for ffprobe (`FFPROBE`).
const std::filesystem::path& ffprobe_path();

}  // namespace kestrova::commands
