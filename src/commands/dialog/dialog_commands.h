#pragma once
#include <boost/asio/awaitable.hpp>

#include "app/arg_reader.h"
#include "app/command_env.h"
#include "app/reply.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> pick_video_file(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> pick_marker_file(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> pick_directory(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> pick_save_path(ArgReader& args, CommandEnv& env);

}  // namespace kestrova::commands
