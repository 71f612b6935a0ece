#include "commands/receiver/receiver_commands.h"
#include "commands/receiver/receiver_slot.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> stop_transfer_receiver(ArgReader& args, CommandEnv&) {
  if (!args.ok()) co_return args.failure();
  receiver::stop_receiver();
  co_return Reply::success();
}

}  // namespace kestrova::commands
