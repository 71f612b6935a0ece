#include "commands/ffmpeg/args/clip_args.h"
#include "commands/ffmpeg/tools/clip_output.h"
#include "commands/ffmpeg/ffmpeg_commands.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> ffmpeg_clip(ArgReader& args, CommandEnv& env) {
  auto videoPath = args.text("videoPath");
  auto outputPath = args.text("outputPath");
  auto startTime = args.text("startTime");
  auto duration = args.text("duration");
  if (!args.ok()) co_return args.failure();
  co_return co_await finish_ffmpeg_clip(env.runtime, copy_clip_args(videoPath, startTime, duration), outputPath);
}

}  // namespace kestrova::commands
