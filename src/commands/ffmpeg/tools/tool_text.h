#pragma once
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace kestrova::commands {

// Tool output reaches the page through lossy_utf8, so error texts are always valid JSON strings.
using kestrova::lossy_utf8;

/// `text` without ASCII white space at both ends.
std::string_view trim_space(std::string_view text);

/// The first line of `ffmpeg -version`'s standard output (up to the first line
/// feed, a carriage return before it dropped); "unknown version" when the
/// output is empty.
std::string version_line(std::string_view stdout_bytes);

}  // namespace kestrova::commands
