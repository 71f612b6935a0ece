/*
 * Declares the coroutine commands that start and stop the transfer receiver, each answering a
 * Reply.
 */
#pragma once
#include <boost/asio/awaitable.hpp>

#include "app/arg_reader.h"
#include "app/command_env.h"
#include "app/reply.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> start_transfer_receiver(ArgReader& args, CommandEnv& env);
boost::asio::awaitable<Reply> stop_transfer_receiver(ArgReader& args, CommandEnv& env);

}  // namespace kestrova::commands
