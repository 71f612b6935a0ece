#pragma once
#include <optional>
#include <string_view>

namespace kestrova::commands {

/// Microseconds of output that stand for the whole source: the source's length
/// in milliseconds (at least 1) times 1000.
double progress_scale(double duration_ms);

/// The share of the work that one line of ffmpeg's progress output reports:
/// for "out_time_us=<n>" n / scale, held to 0..1; nothing for every other line
/// and for a value that is not a number (ffmpeg writes N/A before the first frame).
std::optional<double> progress_ratio(std::string_view line, double scale);

}  // namespace kestrova::commands
