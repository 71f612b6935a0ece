#pragma once
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace kestrova::receiver {

/// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
/// nothing above U+10FFFF).
inline bool is_valid_utf8(std::string_view bytes) { return !find_utf8_error(bytes).has_value(); }

/// `bytes` with every ill-formed sequence replaced by U+FFFD, one replacement
/// per maximal ill-formed subpart as browsers do.
inline std::string to_valid_utf8(std::string_view bytes) { return lossy_utf8(bytes); }

}  // namespace kestrova::receiver
