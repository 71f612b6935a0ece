/*
 * Declares the four file-picker commands as coroutines that take the argument reader and
 * environment and end with a Reply for the page.
 */
#pragma once
#include <boost/asio/awaitable.hpp>

#include "command/arg_reader.h"
#include "command/command_env.h"
#include "command/reply.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> pick_video_file(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> pick_marker_file(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> pick_directory(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> pick_save_path(ArgReader& args, CommandEnv& env);

}  // namespace kestrova::commands
