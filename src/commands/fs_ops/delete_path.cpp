#include "commands/fs_ops/fs_ops_commands.h"
#include "commands/pending.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> delete_path(ArgReader& args, CommandEnv&) {
  [[maybe_unused]] auto path = args.text("path");
  [[maybe_unused]] auto recursive = args.boolean("recursive");
  if (!args.ok()) co_return args.failure();
  co_return pending_command(args.command());
}

}  // namespace kestrova::commands
