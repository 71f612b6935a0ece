#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/ffmpeg/args/normalize_target.h"

namespace kestrova::commands {

/// "无效的 playback_speed: " and the speed when a given speed is not finite or
/// lies outside 0.05..20 (both bounds accepted); nothing otherwise.
std::optional<std::string> invalid_speed_text(std::optional<double> speed);

/// The speed change to apply: the given speed when it differs from 1 by more
/// than 0.000001, otherwise none.
std::optional<double> effective_speed(std::optional<double> speed);

/// True when a clip is cut by stream copy: no speed change (the result of
/// `effective_speed`), no target and no forced re-encode. No probe runs then.
bool copy_mode(std::optional<double> speed_change, bool has_target, std::optional<bool> force_reencode);

/// True when an MP4 file can carry sound of this codec (ffprobe's name) as it
/// is. Cameras' PCM cannot, nor FLAC without ffmpeg's experimental switch.
bool mp4_holds_audio(std::string_view codec);

/// Stream copy of a time range: all ffmpeg arguments but the output path.
/// `convert_audio` keeps the picture copied but turns the sound into AAC at
/// 48 kHz stereo, as re-encoded clips have it.
std::vector<std::string> copy_clip_args(const std::string& video_path, const std::string& start_time,
                                        const std::string& duration, bool convert_audio = false);

/// How far before its plan a cut starts reading: more than the key-frame
/// distance of the cameras we know, so the frames at the plan are decoded.
constexpr std::int64_t kLeadInMicros = 3'000'000;

/// The start and length texts a stream copy reads. As planned, except in an
/// MPEG transport stream (by its name's extension), where ffmpeg's seek lands
/// on the key frame after its target: there the copy starts `kLeadInMicros`
/// earlier and reads that much longer, so it begins at or before the plan.
struct CopySpan {
  std::string start;
  std::string length;
};
CopySpan copy_span(std::string_view video_path, const std::string& start_time, const std::string& duration);

/// Microseconds as ffmpeg seconds with six decimals: 3'600'000 -> "3.600000".
std::string seconds_text(std::int64_t micros);

/// A frame rate num/den; num 0 means unknown.
struct FrameRate {
  std::uint32_t num = 0;
  std::uint32_t den = 1;
};

/// A clip length text of the forms SS, MM:SS or HH:MM:SS with an optional
/// fraction ("00:01:02.5") in microseconds; nothing for any other text.
std::optional<std::int64_t> duration_micros(std::string_view text);

/// The length of the written clip: the source span divided by the speed,
/// rounded to whole frames of `rate`, as seconds with six decimals rounded
/// down ("1.533333"). Nothing when the span does not parse or the rate is unknown.
std::optional<std::string> output_length_text(std::string_view duration, std::optional<double> speed, FrameRate rate);

/// The rate ffmpeg writes a source's picture at when told none: the stored
/// rate, unless it is only a fine time base over a slow average (as ffmpeg
/// guesses too), or unknown. A variable-rate phone video stored at 30 fps
/// is written at 30, not at its average.
FrameRate written_frame_rate(FrameRate stored, FrameRate average);

/// The time of the first frame at or after `start_micros`, on the frame grid
/// of `rate` that begins `lead_seconds` after the file's start; `start_micros`
/// itself when the rate is unknown. A frame within 1% of a frame before the
/// start counts as on it.
std::int64_t first_frame_micros(std::int64_t start_micros, FrameRate rate, double lead_seconds);

/// What a re-encoded clip needs to know besides the request.
struct ReencodePlan {
  std::string video_path;
  std::string start_time;
  std::string duration;
  std::optional<NormalizeTarget> target;
  std::optional<double> speed;  ///< the effective speed change, if any
  bool source_has_audio = false;
  FrameRate source_rate;  ///< the rate the source is written at (`written_frame_rate`)
  double video_lead_seconds = 0;  ///< where the source's first picture lies (the probe's)
};

/// True when the silent stereo track must be added.
bool needs_silent_track(const ReencodePlan& plan);

/// Re-encoding to H.264/AAC: all ffmpeg arguments but the output path.
std::vector<std::string> reencode_clip_args(const ReencodePlan& plan);

}  // namespace kestrova::commands
