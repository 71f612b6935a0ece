#include "commands/ffmpeg/args/clip_args.h"

#include <cmath>
#include <string_view>

#include "commands/ffmpeg/args/atempo_chain.h"
#include "commands/ffmpeg/args/local_path.h"
#include "text/number_text.h"

namespace kestrova::commands {
namespace {

constexpr double kMinSpeed = 0.05;
constexpr double kMaxSpeed = 20.0;
constexpr double kUnitSpeedEpsilon = 1e-6;

void add(std::vector<std::string>& args, std::initializer_list<std::string_view> more) {
  for (auto a : more) args.emplace_back(a);
}

std::string join(const std::vector<std::string>& parts, char separator) {
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

// No transpose here: ffmpeg turns a rotated source upright by itself when it
// re-encodes, and a second, explicit turn would leave the picture sideways.
std::vector<std::string> video_filters(const ReencodePlan& plan) {
  std::vector<std::string> filters;
  if (plan.target) {
    const auto w = std::to_string(plan.target->width);
    const auto h = std::to_string(plan.target->height);
    filters.push_back("scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease:flags=lanczos");
    filters.push_back("pad=" + w + ":" + h + ":(ow-iw)/2:(oh-ih)/2:color=black");
    filters.push_back("setsar=1");
    filters.push_back("fps=" + std::to_string(plan.target->fpsNum) + "/" + std::to_string(plan.target->fpsDen));
  }
  if (plan.speed) filters.push_back("setpts=PTS/" + decimal_text(*plan.speed));
  return filters;
}

}  // namespace

std::optional<std::string> invalid_speed_text(std::optional<double> speed) {
  if (!speed || (std::isfinite(*speed) && *speed >= kMinSpeed && *speed <= kMaxSpeed)) return std::nullopt;
  return "无效的 playback_speed: " + decimal_text(*speed);
}

std::optional<double> effective_speed(std::optional<double> speed) {
  if (speed && std::abs(*speed - 1.0) > kUnitSpeedEpsilon) return speed;
  return std::nullopt;
}

bool copy_mode(std::optional<double> speed_change, bool has_target, std::optional<bool> force_reencode) {
  return !speed_change && !has_target && !force_reencode.value_or(false);
}

std::vector<std::string> copy_clip_args(const std::string& video_path, const std::string& start_time,
                                        const std::string& duration) {
  std::vector<std::string> args;
  add(args, {"-y", "-ss", start_time, "-i", local_path_arg(video_path), "-t", duration, "-c", "copy",
             "-avoid_negative_ts", "make_zero"});
  return args;
}

bool needs_silent_track(const ReencodePlan& plan) {
  return plan.target && plan.target->ensureAudio && !plan.source_has_audio;
}

std::vector<std::string> reencode_clip_args(const ReencodePlan& plan) {
  const bool silent = needs_silent_track(plan);
  const bool audio = silent || plan.source_has_audio;
  std::vector<std::string> args;
  // -t as an input option bounds the span read from the source, so a clip at
  // speed s covers exactly the planned footage and lasts duration / s.
  add(args, {"-y", "-ss", plan.start_time, "-t", plan.duration, "-i", local_path_arg(plan.video_path)});
  if (silent) add(args, {"-f", "lavfi", "-i", "anullsrc=channel_layout=stereo:sample_rate=48000"});
  if (const auto filters = video_filters(plan); !filters.empty()) add(args, {"-vf", join(filters, ',')});
  // The source's rotation tag must not survive: the picture is already upright.
  add(args, {"-c:v", "libx264", "-preset", "fast", "-crf", "20", "-pix_fmt", "yuv420p", "-metadata:s:v:0", "rotate=0"});
  if (audio) {
    add(args, {"-c:a", "aac", "-ar", "48000", "-ac", "2"});
    if (const auto chain = plan.speed ? build_atempo_chain(*plan.speed) : std::string(); !chain.empty()) {
      add(args, {"-af", chain});
    }
  }
  if (silent) {
    add(args, {"-map", "0:v:0", "-map", "1:a:0", "-shortest"});
  } else if (plan.source_has_audio) {
    add(args, {"-map", "0:v:0", "-map", "0:a:0?"});
  } else {
    add(args, {"-map", "0:v:0", "-an"});
  }
  add(args, {"-avoid_negative_ts", "make_zero"});
  return args;
}

}  // namespace kestrova::commands
