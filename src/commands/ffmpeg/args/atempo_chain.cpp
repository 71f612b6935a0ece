/*
 * Splits a playback speed into atempo factors, each between 0.5 and 2, and joins them into a
 * comma-separated ffmpeg filter chain.
 */
#include "commands/ffmpeg/args/atempo_chain.h"

#include <cmath>
#include <vector>

#include "text/number_text.h"

namespace kestrova::commands {

std::string build_atempo_chain(double speed) {
  constexpr double kEpsilon = 1e-6;
  // Not a tempo at all; also keeps the halving and doubling loops finite.
  if (!std::isfinite(speed) || speed <= 0) return {};
  if (std::abs(speed - 1.0) < kEpsilon) return {};
  std::vector<double> factors;
  double rest = speed;
  while (rest > 2.0) {
    factors.push_back(2.0);
    rest /= 2.0;
  }
  while (rest < 0.5) {
    factors.push_back(0.5);
    rest *= 2.0;
  }
  // A leftover within the epsilon of 1 is dropped. For example, 2.000001 halves once to 1.0000005,
  // so only atempo=2 remains.
  if (std::abs(rest - 1.0) > kEpsilon) factors.push_back(rest);
  std::string chain;
  for (double f : factors) {
    if (!chain.empty()) chain += ',';
    chain += "atempo=" + decimal_text(f);
  }
  return chain;
}

}  // namespace kestrova::commands
