#pragma once
#include <boost/asio/awaitable.hpp>

#include <string>

#include "command/reply.h"
#include "runtime/runtime.h"

namespace kestrova::commands {

/// A clip by stream copy, as both clip commands make it. The source is probed
/// only to learn whether its sound fits in MP4 as it is; when the probe fails
/// the copy runs unchanged, so a missing source still fails in ffmpeg's words.
boost::asio::awaitable<Reply> copy_clip(Runtime& runtime, std::string video_path, std::string output_path,
                                        std::string start_time, std::string duration);

}  // namespace kestrova::commands
