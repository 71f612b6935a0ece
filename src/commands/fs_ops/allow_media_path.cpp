#include "commands/fs_ops/fs_ops_commands.h"
#include "commands/pending.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> allow_media_path(ArgReader& args, CommandEnv&) {
  [[maybe_unused]] auto path = args.text("path");
  if (!args.ok()) co_return args.failure();
  co_return pending_command(args.command());
}

}  // namespace kestrova::commands
