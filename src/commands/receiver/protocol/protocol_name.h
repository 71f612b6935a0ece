#pragma once
#include <string_view>

namespace kestrova::receiver {

/// The protocol the phone speaks; the session route and the QR payload name it.
inline constexpr std::string_view kProtocolName = "kestrova-link/v1";

}  // namespace kestrova::receiver
