#pragma once
#include <string>
#include <string_view>

namespace kestrova {

/// A shell pattern that matches names ending in "." + `extension` in any
/// mix of case ("mp4" gives "*.[mM][pP]4"): GTK matches filter patterns
/// case-sensitively, and cameras often write "A.MP4". `extension` holds
/// letters and digits only.
std::string case_insensitive_glob(std::string_view extension);

}  // namespace kestrova
