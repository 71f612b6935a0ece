#include "commands/secure_store/secure_store_commands.h"
#include "commands/pending.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> secure_store_token(ArgReader& args, CommandEnv&) {
  [[maybe_unused]] auto key = args.text("key");
  [[maybe_unused]] auto value = args.text("value");
  if (!args.ok()) co_return args.failure();
  co_return pending_command(args.command());
}

}  // namespace kestrova::commands
