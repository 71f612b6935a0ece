/*
 * Declares decrypt_kest_file, the command that returns the text of the mark file at filePath.
 */
#pragma once
#include <boost/asio/awaitable.hpp>

#include "command/arg_reader.h"
#include "command/command_env.h"
#include "command/reply.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> decrypt_kest_file(ArgReader& args, CommandEnv& env);

}  // namespace kestrova::commands
