#pragma once
#include <boost/asio/awaitable.hpp>

#include <string>

#include "commands/ffmpeg/outcome.h"
#include "commands/ffmpeg/probe/video_metadata.h"

namespace kestrova::commands {

/// True when the path's metadata can be read (links followed); a folder passes.
bool source_exists(const std::string& path);

/// The body of `ffmpeg_probe`: the existence test, ffprobe's JSON and its
/// mapping; fails with the Chinese text the command answers.
boost::asio::awaitable<Outcome<VideoMetadata>> probe_video(std::string video_path);

}  // namespace kestrova::commands
