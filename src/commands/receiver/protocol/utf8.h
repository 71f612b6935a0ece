#pragma once
#include <string>
#include <string_view>

namespace kestrova::receiver {

/// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
/// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

/// `bytes` with every ill-formed sequence replaced by U+FFFD, one replacement
/// per maximal ill-formed subpart as browsers do.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace kestrova::receiver
