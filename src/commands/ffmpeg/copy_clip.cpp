#include "commands/ffmpeg/copy_clip.h"

#include "commands/ffmpeg/args/clip_args.h"
#include "commands/ffmpeg/probe/probe.h"
#include "commands/ffmpeg/tools/clip_output.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> copy_clip(Runtime& runtime, std::string video_path, std::string output_path,
                                        std::string start_time, std::string duration) {
  // The probe comes only after a failure: starting ffprobe costs about as
  // much as a whole copy, and most sources' sound copies as it is.
  Reply copied =
      co_await finish_ffmpeg_clip(runtime, copy_clip_args(video_path, start_time, duration), output_path);
  if (copied.ok) co_return copied;
  const auto probed = co_await probe_video(video_path);
  if (!probed || !probed.value->aCodec || mp4_holds_audio(*probed.value->aCodec)) co_return copied;
  co_return co_await finish_ffmpeg_clip(runtime, copy_clip_args(video_path, start_time, duration, true), output_path);
}

}  // namespace kestrova::commands
