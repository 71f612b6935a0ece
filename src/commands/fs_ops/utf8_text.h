#pragma once
#include <string>
#include <string_view>

namespace kestrova::commands {

/// True when `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
/// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

/// `bytes` as UTF-8 text: each maximal ill-formed subsequence becomes one
/// U+FFFD, the way the page's own text decoder would show it.
std::string utf8_lossy(std::string_view bytes);

}  // namespace kestrova::commands
