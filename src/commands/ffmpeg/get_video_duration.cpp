#include "commands/ffmpeg/ffmpeg_commands.h"
#include "commands/pending.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> get_video_duration(ArgReader& args, CommandEnv&) {
  [[maybe_unused]] auto videoPath = args.text("videoPath");
  if (!args.ok()) co_return args.failure();
  co_return pending_command(args.command());
}

}  // namespace kestrova::commands
