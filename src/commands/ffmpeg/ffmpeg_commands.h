/*
 * Declares the media command handlers. Each is a coroutine that takes the argument reader and the
 * command environment and yields a Reply.
 */
#pragma once
#include <boost/asio/awaitable.hpp>

#include "command/arg_reader.h"
#include "command/command_env.h"
#include "command/reply.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> check_ffmpeg(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> ffmpeg_probe(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> get_video_duration(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> ffmpeg_clip(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> ffmpeg_clip_v2(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> ffmpeg_merge(ArgReader& args, CommandEnv& env);

}  // namespace kestrova::commands
