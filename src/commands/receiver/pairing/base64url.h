#pragma once
#include <string>
#include <string_view>

namespace kestrova::receiver {

/// The URL- and filename-safe base64 form of `bytes`, without "=" padding.
std::string base64url(std::string_view bytes);

}  // namespace kestrova::receiver
