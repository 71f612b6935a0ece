#pragma once
#include <boost/asio/awaitable.hpp>

#include "app/arg_reader.h"
#include "app/command_env.h"
#include "app/reply.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> check_ffmpeg(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> ffmpeg_probe(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> get_video_duration(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> ffmpeg_clip(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> ffmpeg_clip_v2(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> ffmpeg_merge(ArgReader& args, CommandEnv& env);

}  // namespace kestrova::commands
