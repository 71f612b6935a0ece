#include "crypto/crypto_commands.h"
#include "commands/pending.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> decrypt_kest_file(ArgReader& args, CommandEnv&) {
  [[maybe_unused]] auto filePath = args.text("filePath");
  if (!args.ok()) co_return args.failure();
  co_return pending_command(args.command());
}

}  // namespace kestrova::commands
