#pragma once
#include <string>
#include <vector>

namespace kestrova::commands {

/// ffprobe's arguments for the full JSON description of a file.
std::vector<std::string> probe_args(const std::string& video_path);

/// ffprobe's arguments for the container's duration alone, as bare text.
std::vector<std::string> duration_args(const std::string& video_path);

}  // namespace kestrova::commands
