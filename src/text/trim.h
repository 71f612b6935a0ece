#pragma once
#include <string_view>

namespace kestrova {

/// `text` without ASCII white space (space, tab, line feed, carriage return,
/// form feed, vertical tab) at both ends.
std::string_view trim_space(std::string_view text);

}  // namespace kestrova
