#pragma once
#include <boost/asio/awaitable.hpp>

#include "app/arg_reader.h"
#include "app/command_env.h"
#include "app/reply.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> ensure_preview_proxy(ArgReader& args, CommandEnv& env);

}  // namespace kestrova::commands
