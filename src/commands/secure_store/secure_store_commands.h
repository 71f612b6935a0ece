/*
 * Declares the three coroutine commands on the secret store; each reads its arguments from an
 * ArgReader, uses env.secrets and answers with a Reply.
 */
#pragma once
#include <boost/asio/awaitable.hpp>

#include "command/arg_reader.h"
#include "command/command_env.h"
#include "command/reply.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> secure_store_token(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> secure_load_token(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> secure_delete_token(ArgReader& args, CommandEnv& env);

}  // namespace kestrova::commands
