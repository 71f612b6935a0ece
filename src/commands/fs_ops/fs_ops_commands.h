/*
 * Declares the file commands. Each one reads its named arguments from the ArgReader, may use the
 * runtime and services in CommandEnv, and yields its Reply as a coroutine.
 */
#pragma once
#include <boost/asio/awaitable.hpp>

#include "command/arg_reader.h"
#include "command/command_env.h"
#include "command/reply.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> path_exists(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> allow_media_path(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> list_dir_files(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> create_output_dir(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> read_file_text(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> delete_path(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> create_dir(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> delete_file(ArgReader& args, CommandEnv& env);

}  // namespace kestrova::commands
