#include "commands/ffmpeg/args/clip_args.h"

#include <algorithm>
#include <cctype>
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

/// Where a re-encode starts reading, and where its first frame lies after that.
struct LeadIn {
  std::int64_t seek = 0;    ///< the input seek, microseconds into the file
  std::int64_t offset = 0;  ///< the first planned frame, microseconds after the seek
  std::int64_t read = 0;    ///< how much is read from the seek on
};

// An input seek lands on a key frame: before its target in most containers,
// after it in MPEG-TS. Reading from well before the plan and trimming the
// decoded frames gives the same first frame in every container. The sound is
// cut where that frame begins, so a plan between two frames stays in step.
std::optional<LeadIn> lead_in(const ReencodePlan& plan, std::optional<std::int64_t> length) {
  const auto start = duration_micros(plan.start_time);
  const auto span = duration_micros(plan.duration);
  if (!start || !span) return std::nullopt;
  const std::int64_t first = first_frame_micros(*start, plan.source_rate, plan.video_lead_seconds);
  const std::int64_t seek = std::max<std::int64_t>(0, first - kLeadInMicros);
  // The written length may round up by half a frame: a second more to read
  // keeps the sound from ending before the picture.
  const std::int64_t slack = length ? 1'000'000 : 0;
  return LeadIn{seek, first - seek, first - seek + *span + slack};
}

std::optional<std::int64_t> written_length_micros(const ReencodePlan& plan, FrameRate rate) {
  const auto text = output_length_text(plan.duration, plan.speed, rate);
  return text ? duration_micros(*text) : std::nullopt;
}

// Speed before the frame rate: the rate filter then resamples the sped-up
// picture onto the output's frame grid, instead of the encoder dropping or
// repeating frames at the end. The rate filter always runs: its grid starts at
// the first planned frame (start_time=0 after the shift), each slot takes the
// nearest frame, so no frame repeats at the start and a variable-rate source
// is written at the rate its length was rounded to.
// No transpose here: ffmpeg turns a rotated source upright by itself when it
// re-encodes, and a second, explicit turn would leave the picture sideways.
std::vector<std::string> video_filters(const ReencodePlan& plan, const std::optional<LeadIn>& lead) {
  std::vector<std::string> filters;
  if (lead) filters.push_back("setpts=PTS-" + seconds_text(lead->offset) + "/TB");
  if (plan.target) {
    const auto w = std::to_string(plan.target->width);
    const auto h = std::to_string(plan.target->height);
    filters.push_back("scale=" + w + ":" + h + ":force_original_aspect_ratio=decrease:flags=lanczos");
    filters.push_back("pad=" + w + ":" + h + ":(ow-iw)/2:(oh-ih)/2:color=black");
    filters.push_back("setsar=1");
  }
  if (plan.speed) filters.push_back("setpts=PTS/" + decimal_text(*plan.speed));
  const FrameRate rate = output_rate(plan);
  if (rate.num != 0) {
    filters.push_back("fps=" + std::to_string(rate.num) + "/" + std::to_string(rate.den) + ":start_time=0");
  } else if (lead) {
    filters.push_back("trim=start=0");  // without a grid, the frames read before the plan are dropped here
  }
  return filters;
}

std::vector<std::string> audio_filters(const ReencodePlan& plan, const std::optional<LeadIn>& lead, bool silent) {
  std::vector<std::string> filters;
  if (lead && !silent) {
    filters.push_back("atrim=start=" + seconds_text(lead->offset));
    filters.push_back("asetpts=PTS-STARTPTS");
  }
  if (const auto chain = plan.speed ? build_atempo_chain(*plan.speed) : std::string(); !chain.empty()) {
    filters.push_back(chain);
  }
  return filters;
}

bool is_transport_stream(std::string_view path) {
  const auto dot = path.find_last_of("./");
  if (dot == std::string_view::npos || path[dot] != '.') return false;
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == "ts" || ext == "mts" || ext == "m2ts" || ext == "m2t";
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
  const CopySpan span = copy_span(video_path, start_time, duration);
  std::vector<std::string> args;
  add(args, {"-y", "-ss", span.start, "-i", local_path_arg(video_path), "-t", span.length});
  if (convert_audio) {
    add(args, {"-c:v", "copy", "-c:a", "aac", "-ar", "48000", "-ac", "2"});
  } else {
    add(args, {"-c", "copy"});
  }
  add(args, {"-avoid_negative_ts", "make_zero"});
  return args;
}

CopySpan copy_span(std::string_view video_path, const std::string& start_time, const std::string& duration) {
  const auto start = duration_micros(start_time);
  const auto span = duration_micros(duration);
  if (!is_transport_stream(video_path) || !start || !span) return {start_time, duration};
  const std::int64_t seek = std::max<std::int64_t>(0, *start - kLeadInMicros);
  return {seconds_text(seek), seconds_text(*span + *start - seek)};
}

std::string seconds_text(std::int64_t micros) {
  char text[48];
  std::snprintf(text, sizeof text, "%lld.%06lld", static_cast<long long>(micros / 1'000'000),
                static_cast<long long>(micros % 1'000'000));
  return text;
}

FrameRate written_frame_rate(FrameRate stored, FrameRate average) {
  const auto value = [](FrameRate r) { return r.num == 0 || r.den == 0 ? 0.0 : double(r.num) / r.den; };
  if (value(stored) == 0) return value(average) == 0 ? FrameRate{} : average;
  if (value(stored) > 210 && value(average) > 0 && value(average) < 70) return average;
  return stored;
}

std::int64_t first_frame_micros(std::int64_t start_micros, FrameRate rate, double lead_seconds) {
  if (rate.num == 0 || rate.den == 0) return start_micros;
  const double frame = double(rate.den) / rate.num;
  const double index = std::max(0.0, std::ceil((double(start_micros) / 1e6 - lead_seconds) / frame - 0.01));
  return std::llround((lead_seconds + index * frame) * 1e6);
}

bool needs_silent_track(const ReencodePlan& plan) {
  return plan.target && plan.target->ensureAudio && !plan.source_has_audio;
}

std::vector<std::string> reencode_clip_args(const ReencodePlan& plan) {
  const bool silent = needs_silent_track(plan);
  const bool audio = silent || plan.source_has_audio;
  const auto length = written_length_micros(plan, output_rate(plan));
  const auto lead = lead_in(plan, length);
  std::vector<std::string> args;
  // -t as an input option bounds the span read from the source (from the seek
  // to just past the plan's end); the -t at the end bounds what is written, so
  // a clip at speed s covers the planned footage and lasts duration / s.
  if (lead) {
    add(args, {"-y", "-ss", seconds_text(lead->seek), "-t", seconds_text(lead->read)});
  } else {
    add(args, {"-y", "-ss", plan.start_time, "-t", plan.duration});
  }
  add(args, {"-i", local_path_arg(plan.video_path)});
  if (silent) add(args, {"-f", "lavfi", "-i", "anullsrc=channel_layout=stereo:sample_rate=48000"});
  if (const auto filters = video_filters(plan, lead); !filters.empty()) add(args, {"-vf", join(filters, ',')});
  // The source's rotation tag must not survive: the picture is already upright.
  add(args, {"-c:v", "libx264", "-preset", "fast", "-crf", "20", "-pix_fmt", "yuv420p", "-metadata:s:v:0", "rotate=0"});
  if (audio) {
    add(args, {"-c:a", "aac", "-ar", "48000", "-ac", "2"});
    if (const auto filters = audio_filters(plan, lead, silent); !filters.empty()) add(args, {"-af", join(filters, ',')});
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
  if (length) add(args, {"-t", seconds_text(*length)});
  return args;
}

}  // namespace kestrova::commands
