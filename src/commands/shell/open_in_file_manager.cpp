#include "commands/shell/shell_commands.h"
#include "commands/pending.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> open_in_file_manager(ArgReader& args, CommandEnv&) {
  [[maybe_unused]] auto dirPath = args.text("dirPath");
  if (!args.ok()) co_return args.failure();
  co_return pending_command(args.command());
}

}  // namespace kestrova::commands
