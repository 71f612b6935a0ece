#include "commands/ffmpeg/ffmpeg_commands.h"
#include "commands/pending.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> ffmpeg_merge(ArgReader& args, CommandEnv&) {
  [[maybe_unused]] auto clipPaths = args.text_list("clipPaths");
  [[maybe_unused]] auto outputPath = args.text("outputPath");
  if (!args.ok()) co_return args.failure();
  co_return pending_command(args.command());
}

}  // namespace kestrova::commands
