#pragma once
#include <string>

namespace kestrova::receiver {

/// The shortest decimal text that reads back as `value`, in the form the
/// phone's refusal texts use: always with a fraction or an exponent
/// ("1000.0", "1.5", "1e30", "1.8446744073709552e19", "0.001", "1e-7").
std::string shortest_float_text(double value);

}  // namespace kestrova::receiver
