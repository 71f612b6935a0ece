#pragma once
#include <string>

namespace kestrova::commands {

/// The audio filter that changes the tempo by `speed`: a chain of "atempo="
/// factors, each between 0.5 and 2 (the filter's range), whose product is the
/// speed; empty when the speed is within 0.000001 of 1.
/// 3 -> "atempo=2,atempo=1.5", 0.3 -> "atempo=0.5,atempo=0.6". A speed that
/// is not a positive finite number also gives the empty text.
std::string build_atempo_chain(double speed);

}  // namespace kestrova::commands
