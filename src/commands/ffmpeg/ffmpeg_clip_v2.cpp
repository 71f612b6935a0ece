/*
 * Cuts a clip either by stream copy through copy_clip or by re-encoding to an optional target
 * format and playback speed. All arguments are read before args.ok() is checked. Then the source
 * must exist, the speed must be valid, and copy_mode picks the path. Re-encoding first probes the
 * source for its sound, frame rates and video lead.
 */
#include "commands/ffmpeg/args/clip_args.h"
#include "commands/ffmpeg/copy_clip.h"
#include "commands/ffmpeg/tools/clip_output.h"
#include "commands/ffmpeg/ffmpeg_commands.h"
#include "commands/ffmpeg/args/normalize_target.h"
#include "commands/ffmpeg/probe/probe.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> ffmpeg_clip_v2(ArgReader& args, CommandEnv& env) {
  auto videoPath = args.text("videoPath");
  auto outputPath = args.text("outputPath");
  auto startTime = args.text("startTime");
  auto duration = args.text("duration");
  std::optional<NormalizeTarget> target;
  if (auto raw = args.optional_value("target")) {
    auto read = read_normalize_target(*raw);
    if (auto* detail = std::get_if<std::string>(&read)) {
      // The bad target is recorded on the reader, so it comes back through args.failure() in the
      // reader's own message form.
      args.reject("target", *detail);
    } else {
      target = std::get<NormalizeTarget>(read);
    }
  }
  auto playbackSpeed = args.optional_number("playbackSpeed");
  auto forceReencode = args.optional_boolean("forceReencode");
  if (!args.ok()) co_return args.failure();

  // Checked here so a missing source is named directly, where ffmpeg_clip reports ffmpeg's error
  // instead.
  if (!source_exists(videoPath)) co_return Reply::failure("视频文件不存在: " + videoPath);
  if (auto invalid = invalid_speed_text(playbackSpeed)) co_return Reply::failure(*invalid);
  const auto speed = effective_speed(playbackSpeed);
  if (copy_mode(speed, target.has_value(), forceReencode)) {
    co_return co_await copy_clip(env.runtime, videoPath, outputPath, startTime, duration);
  }

  const auto probed = co_await probe_video(videoPath);
  if (!probed) co_return Reply::failure("抽片前 probe 失败: " + probed.error);
  const auto& meta = *probed.value;
  const FrameRate rate = written_frame_rate({meta.rFpsNum, meta.rFpsDen}, {meta.avgFpsNum, meta.avgFpsDen});
  const ReencodePlan plan{videoPath, startTime, duration, target, speed, meta.hasAudio, rate, meta.videoLeadSeconds};
  co_return co_await finish_ffmpeg_clip(env.runtime, reencode_clip_args(plan), outputPath);
}

}  // namespace kestrova::commands
