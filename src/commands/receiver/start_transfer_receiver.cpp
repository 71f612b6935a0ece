/*
 * Command that starts the receiver once its arguments read cleanly; an argument failure is
 * returned instead.
 */
#include "commands/receiver/receiver_commands.h"
#include "commands/receiver/receiver_slot.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> start_transfer_receiver(ArgReader& args, CommandEnv& env) {
  if (!args.ok()) co_return args.failure();
  co_return receiver::start_receiver(env);
}

}  // namespace kestrova::commands
