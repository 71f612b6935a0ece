#include "commands/fs_ops/fs_ops_commands.h"
#include "commands/pending.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> create_dir(ArgReader& args, CommandEnv&) {
  [[maybe_unused]] auto dirPath = args.text("dirPath");
  if (!args.ok()) co_return args.failure();
  co_return pending_command(args.command());
}

}  // namespace kestrova::commands
