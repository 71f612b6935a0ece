#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::commands {

/// The fixed install folders searched for ffmpeg and ffprobe, in order.
inline constexpr std::array<std::string_view, 4> kToolFolders = {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin",
                                                                 "/opt/local/bin"};

/// Where a tool named `name` is looked for, in order: the folder of the
/// running executable (when known), then each of `folders`.
std::vector<std::filesystem::path> tool_candidates(const std::optional<std::filesystem::path>& exe_dir,
                                                   std::string_view name,
                                                   std::span<const std::string_view> folders = kToolFolders);

/// What `check_ffmpeg` answers when ffmpeg cannot be started: the fixed
/// folders searched and how to install it.
std::string ffmpeg_not_found_text();

}  // namespace kestrova::commands
