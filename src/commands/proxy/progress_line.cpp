/*
 * Turns ffmpeg's out_time_us progress lines into a share of the work held between 0 and 1,
 * measured against a microsecond scale taken from the source's length.
 */
#include "commands/proxy/progress_line.h"

#include <algorithm>
#include <cmath>

#include "text/number_text.h"
#include "text/trim.h"

namespace kestrova::commands {

double progress_scale(double duration_ms) { return std::max(duration_ms, 1.0) * 1000.0; }

std::optional<double> progress_ratio(std::string_view line, double scale) {
  constexpr std::string_view kKey = "out_time_us=";
  if (!line.starts_with(kKey)) return std::nullopt;
  const auto value = parse_decimal(trim_space(line.substr(kKey.size())));
  // A NaN would reach the page as a null ratio.
  if (!value || std::isnan(*value)) return std::nullopt;
  // For a 3000 ms source the scale is 3,000,000, so out_time_us=1500000 gives 0.5.
  return std::clamp(*value / scale, 0.0, 1.0);
}

}  // namespace kestrova::commands
