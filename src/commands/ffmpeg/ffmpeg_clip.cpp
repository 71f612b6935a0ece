#include "commands/ffmpeg/ffmpeg_commands.h"
#include "commands/pending.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> ffmpeg_clip(ArgReader& args, CommandEnv&) {
  [[maybe_unused]] auto videoPath = args.text("videoPath");
  [[maybe_unused]] auto outputPath = args.text("outputPath");
  [[maybe_unused]] auto startTime = args.text("startTime");
  [[maybe_unused]] auto duration = args.text("duration");
  if (!args.ok()) co_return args.failure();
  co_return pending_command(args.command());
}

}  // namespace kestrova::commands
