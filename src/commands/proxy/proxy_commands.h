/*
 * Declares the coroutine command that answers a preview-proxy request from its arguments and
 * environment.
 */
#pragma once
#include <boost/asio/awaitable.hpp>

#include "command/arg_reader.h"
#include "command/command_env.h"
#include "command/reply.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> ensure_preview_proxy(ArgReader& args, CommandEnv& env);

}  // namespace kestrova::commands
