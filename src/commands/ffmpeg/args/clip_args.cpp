#include "commands/ffmpeg/args/clip_args.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

FrameRate output_rate(const ReencodePlan& plan) {
  return plan.target ? FrameRate{plan.target->fpsNum, plan.target->fpsDen} : plan.source_rate;
}

// Speed before the frame rate: the rate filter then resamples the sped-up
// picture onto the target's frame grid, instead of the encoder dropping or
// repeating frames at the end. start_time=0 fills a late first source frame
// so every clip starts on its first output frame.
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
  }
  if (plan.speed) filters.push_back("setpts=PTS/" + decimal_text(*plan.speed));
  // Without a target a sped-up picture keeps the source's rate; left to the
  // encoder, the change of pace would repeat frames at the start.
  const FrameRate rate = output_rate(plan);
  if (rate.num != 0 && (plan.target || plan.speed)) {
    filters.push_back("fps=" + std::to_string(rate.num) + "/" + std::to_string(rate.den) + ":start_time=0");
  }
  return filters;
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::int64_t> duration_micros(std::string_view text) {
  std::string_view fraction;
  if (const auto dot = text.find('.'); dot != std::string_view::npos) {
    fraction = text.substr(dot + 1);
    text = text.substr(0, dot);
    if (!all_digits(fraction)) return std::nullopt;
  }
  std::int64_t seconds = 0;
  int fields = 0;
  while (true) {
    const auto colon = text.find(':');
    const auto field = text.substr(0, colon);
    if (!all_digits(field) || field.size() > 9 || ++fields > 3) return std::nullopt;
    seconds = seconds * 60 + std::stoll(std::string(field));
    if (colon == std::string_view::npos) break;
    text = text.substr(colon + 1);
  }
  std::int64_t micros = 0;
  for (std::size_t i = 0; i < 6; ++i) micros = micros * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  return seconds * 1'000'000 + micros;
}

std::optional<std::string> output_length_text(std::string_view duration, std::optional<double> speed, FrameRate rate) {
  const auto span = duration_micros(duration);
  if (!span || rate.num == 0 || rate.den == 0) return std::nullopt;
  const double seconds = static_cast<double>(*span) / 1e6 / speed.value_or(1.0);
  const double frames = std::max(1.0, std::round(seconds * rate.num / rate.den));
  // Rounded down: a bound a hair above the last frame's end would let one more frame in.
  const auto micros = static_cast<unsigned __int128>(frames) * rate.den * 1'000'000 / rate.num;
  const auto whole = static_cast<unsigned long long>(micros / 1'000'000);
  const auto part = static_cast<unsigned long long>(micros % 1'000'000);
  char text[48];
  std::snprintf(text, sizeof text, "%llu.%06llu", whole, part);
  return std::string(text);
}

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

bool mp4_holds_audio(std::string_view codec) {
  static constexpr std::string_view kHeld[] = {"aac", "mp3", "mp2", "ac3", "eac3", "alac", "opus"};
  return std::find(std::begin(kHeld), std::end(kHeld), codec) != std::end(kHeld);
}

std::vector<std::string> copy_clip_args(const std::string& video_path, const std::string& start_time,
                                        const std::string& duration, bool convert_audio) {
  std::vector<std::string> args;
  add(args, {"-y", "-ss", start_time, "-i", local_path_arg(video_path), "-t", duration});
  if (convert_audio) {
    add(args, {"-c:v", "copy", "-c:a", "aac", "-ar", "48000", "-ac", "2"});
  } else {
    add(args, {"-c", "copy"});
  }
  add(args, {"-avoid_negative_ts", "make_zero"});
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
  // A whole number of frames with the sound cut to the same end: joined clips
  // then sit on one frame grid and sound cannot drift from picture. No
  // -avoid_negative_ts here: it shifts every stream by the B-frame delay,
  // while the MP4 edit list keeps the first frame at 0.
  if (const auto length = output_length_text(plan.duration, plan.speed, output_rate(plan))) add(args, {"-t", *length});
  return args;
}

}  // namespace kestrova::commands
