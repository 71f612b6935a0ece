#pragma once
#include <string>

#include "commands/ffmpeg/outcome.h"

namespace kestrova::commands {

/// The cache key of the file `video_path` leads to (links followed), or
/// "读取视频元数据失败: " and the system's message. A modification time that
/// lies before 1970 counts as 0.
Outcome<std::string> cache_key(const std::string& video_path);

}  // namespace kestrova::commands
