#include "commands/ffmpeg/copy_clip.h"

#include "commands/ffmpeg/args/clip_args.h"
#include "commands/ffmpeg/probe/probe.h"
#include "commands/ffmpeg/tools/clip_output.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> copy_clip(Runtime& runtime, std::string video_path, std::string output_path,
                                        std::string start_time, std::string duration) {
  bool convert_audio = false;
  if (const auto probed = co_await probe_video(video_path); probed && probed.value->aCodec) {
    convert_audio = !mp4_holds_audio(*probed.value->aCodec);
  }
  co_return co_await finish_ffmpeg_clip(runtime, copy_clip_args(video_path, start_time, duration, convert_audio),
                                        output_path);
}

}  // namespace kestrova::commands
