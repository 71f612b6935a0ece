#pragma once
#include <boost/asio/awaitable.hpp>

#include "app/arg_reader.h"
#include "app/command_env.h"
#include "app/reply.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> secure_store_token(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> secure_load_token(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> secure_delete_token(ArgReader& args, CommandEnv& env);

}  // namespace kestrova::commands
