#include "commands/receiver/receiver_commands.h"
#include "commands/receiver/receiver_slot.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> stop_transfer_receiver(ArgReader& args, CommandEnv& env) {
  if (!args.ok()) co_return args.failure();
  // The receiver stopped with its page; one running now is the next page's.
  if (env.caller.gone()) co_return Reply::success();
  receiver::stop_receiver();
  co_return Reply::success();
}

}  // namespace kestrova::commands
