#include "commands/dialog/dialog_commands.h"
#include "commands/dialog/panel_requests.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> pick_save_path(ArgReader& args, CommandEnv& env) {
  auto defaultDir = args.text("defaultDir");
  auto defaultFileName = args.text("defaultFileName");
  if (!args.ok()) co_return args.failure();
  // The panel runs on the main thread; this worker waits for its answer.
  co_return picker_reply(env.dialogs->show(save_path_panel(defaultDir, defaultFileName)));
}

}  // namespace kestrova::commands
