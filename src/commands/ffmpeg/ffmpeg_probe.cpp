/*
 * Answers with one file's probed metadata as JSON from to_json, or with probe_video's error text
 * as the failure.
 */
#include "commands/ffmpeg/ffmpeg_commands.h"
#include "commands/ffmpeg/probe/probe.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> ffmpeg_probe(ArgReader& args, CommandEnv&) {
  auto videoPath = args.text("videoPath");
  if (!args.ok()) co_return args.failure();
  const auto probed = co_await probe_video(videoPath);
  if (!probed) co_return Reply::failure(probed.error);
  co_return Reply::success(to_json(*probed.value));
}

}  // namespace kestrova::commands
