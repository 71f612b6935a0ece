#include "commands/dialog/dialog_commands.h"
#include "commands/pending.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> pick_save_path(ArgReader& args, CommandEnv&) {
  [[maybe_unused]] auto defaultDir = args.text("defaultDir");
  [[maybe_unused]] auto defaultFileName = args.text("defaultFileName");
  if (!args.ok()) co_return args.failure();
  co_return pending_command(args.command());
}

}  // namespace kestrova::commands
