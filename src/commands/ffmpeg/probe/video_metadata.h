#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "commands/ffmpeg/outcome.h"

namespace kestrova::commands {

/// The ffprobe summary of one video as the page reads it.
struct VideoMetadata {
  double durationMs = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t rFpsNum = 0;
  std::uint32_t rFpsDen = 1;
  std::uint32_t avgFpsNum = 0;
  std::uint32_t avgFpsDen = 1;
  std::string vCodec;
  std::string vProfile;
  std::string pixFmt;
  std::string sar;
  std::int32_t rotation = 0;  ///< as ffprobe states it: no sign change, no modulo
  bool hasAudio = false;
  std::optional<std::string> aCodec;
  std::optional<std::uint32_t> aSampleRate;
  std::optional<std::uint32_t> aChannels;
  std::optional<std::string> aChannelLayout;
  std::optional<std::int64_t> creationTimeMs;
  /// Where the first picture lies on the file's own time line (seconds after
  /// its earliest stream starts): codec delays move it off 0. Not sent to the page.
  double videoLeadSeconds = 0;
};

/// All 18 keys, absent values as null; a duration that is not finite as null.
nlohmann::json to_json(const VideoMetadata& m);

/// A frame-rate text "num/den" as a pair; unreadable parts give 0 and 1, a
/// zero denominator gives (0, 1): "30000/1001" -> (30000, 1001), "30/x" -> (30, 1).
std::pair<std::uint32_t, std::uint32_t> parse_fps(std::string_view text);

/// Condenses ffprobe's `-show_streams -show_format` JSON output into the
/// record; fails only where the record cannot be made at all (no JSON, no
/// format, no streams, no video stream). Everything else falls back to its default.
Outcome<VideoMetadata> map_probe_output(std::string_view json_text);

}  // namespace kestrova::commands
