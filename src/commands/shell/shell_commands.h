/*
 * Declares open_in_file_manager, which hands an existing absolute dirPath to xdg-open.
 */
#pragma once
#include <boost/asio/awaitable.hpp>

#include "command/arg_reader.h"
#include "command/command_env.h"
#include "command/reply.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> open_in_file_manager(ArgReader& args, CommandEnv& env);

}  // namespace kestrova::commands
