#include "commands/receiver/receiver_commands.h"
#include "commands/pending.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> stop_transfer_receiver(ArgReader& args, CommandEnv&) {
  if (!args.ok()) co_return args.failure();
  co_return pending_command(args.command());
}

}  // namespace kestrova::commands
