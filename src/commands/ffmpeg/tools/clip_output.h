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

/// Where ffmpeg writes an output until it is known to be whole: a hidden name
/// in the same folder (so the final rename stays on one file system) with the
/// same extension (so ffmpeg picks the same container):
/// "/x/clip_001.mp4" -> "/x/.clip_001.partial.mp4".
std::string staging_path(const std::string& output_path);

/// Puts a staged output in its place when it is usable, replacing any file
/// there; otherwise removes it and answers why, so a failure never leaves an
/// empty or cut-off file under the name the user sees.
boost::asio::awaitable<std::optional<std::string>> publish_staged(Runtime& runtime, std::string staging,
                                                                  std::string output_path);

/// Removes what a failed run left at the staging path.
boost::asio::awaitable<void> discard_staged(Runtime& runtime, std::string staging);

/// Runs ffmpeg with `args` and the output appended (written under its staging
/// name, then published), and answers the output path or the clip commands'
/// error text.
boost::asio::awaitable<Reply> finish_ffmpeg_clip(Runtime& runtime, std::vector<std::string> args,
                                                 std::string output_path);

}  // namespace kestrova::commands
