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

/// What a re-encoded clip needs to know besides the request.
struct ReencodePlan {
  std::string video_path;
  std::string start_time;
  std::string duration;
  std::optional<NormalizeTarget> target;
  std::optional<double> speed;  ///< the effective speed change, if any
  bool source_has_audio = false;
  FrameRate source_rate;  ///< the probe's frame rate, for a clip without target
};

/// True when the silent stereo track must be added.
bool needs_silent_track(const ReencodePlan& plan);

/// Re-encoding to H.264/AAC: all ffmpeg arguments but the output path.
std::vector<std::string> reencode_clip_args(const ReencodePlan& plan);

}  // namespace kestrova::commands
