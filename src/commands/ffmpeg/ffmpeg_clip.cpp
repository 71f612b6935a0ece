/*
 * Reads four text arguments and hands them to copy_clip; if the reader rejected any of them, its
 * failure is answered and ffmpeg never runs.
 */
#include "commands/ffmpeg/copy_clip.h"
#include "commands/ffmpeg/ffmpeg_commands.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> ffmpeg_clip(ArgReader& args, CommandEnv& env) {
  auto videoPath = args.text("videoPath");
  auto outputPath = args.text("outputPath");
  auto startTime = args.text("startTime");
  auto duration = args.text("duration");
  if (!args.ok()) co_return args.failure();
  co_return co_await copy_clip(env.runtime, videoPath, outputPath, startTime, duration);
}

}  // namespace kestrova::commands
