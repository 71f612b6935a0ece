/*
 * Answers the reader's failure if it holds one, otherwise the reply pending_command builds from
 * the command's name.
 */
#include "commands/dialog/dialog_commands.h"
#include "commands/pending.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> pick_directory(ArgReader& args, CommandEnv&) {
  if (!args.ok()) co_return args.failure();
  co_return pending_command(args.command());
}

}  // namespace kestrova::commands
