#pragma once
#include <string>
#include <vector>

namespace kestrova::commands {

/// ffmpeg's arguments for a proxy: at most 720 lines (never scaled up, even
/// width), H.264 veryfast CRF 28 and AAC, index at the front, progress blocks
/// on standard output, only errors on standard error.
std::vector<std::string> proxy_args(const std::string& video_path, const std::string& work_file);

}  // namespace kestrova::commands
