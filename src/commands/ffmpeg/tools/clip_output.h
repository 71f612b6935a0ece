#pragma once
#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <vector>

#include "command/reply.h"
#include "runtime/runtime.h"

namespace kestrova::commands {

/// Why a file that ffmpeg reported as written is not usable: missing
/// ("输出文件未生成"), unreadable or empty ("输出文件为空（0 字节）"); nothing
/// when it is there with content.
boost::asio::awaitable<std::optional<std::string>> unusable_output(Runtime& runtime, std::string output_path);

/// Runs ffmpeg with `args` and the output path appended, then checks the
/// output; answers the output path or the clip commands' error text.
boost::asio::awaitable<Reply> finish_ffmpeg_clip(Runtime& runtime, std::vector<std::string> args,
                                                 std::string output_path);

}  // namespace kestrova::commands
