#pragma once
#include <boost/asio/awaitable.hpp>

#include <string>

#include "command/reply.h"
#include "runtime/runtime.h"

namespace kestrova::commands {

/// A clip by stream copy, as both clip commands make it. A copy that fails is
/// tried once more with the sound converted when the source's sound is one
/// MP4 cannot carry (a camera's PCM); any other failure is answered as it was.
boost::asio::awaitable<Reply> copy_clip(Runtime& runtime, std::string video_path, std::string output_path,
                                        std::string start_time, std::string duration);

}  // namespace kestrova::commands
