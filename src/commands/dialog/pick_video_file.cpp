#include "commands/dialog/dialog_commands.h"
#include "commands/dialog/panel_requests.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> pick_video_file(ArgReader& args, CommandEnv& env) {
  if (!args.ok()) co_return args.failure();
  // The panel runs on the main thread; this worker waits for its answer.
  co_return picker_reply(env.dialogs->show(video_file_panel()));
}

}  // namespace kestrova::commands
