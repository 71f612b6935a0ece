#pragma once
#include <string>
#include <string_view>

namespace kestrova::commands {

/// The first line of `ffmpeg -version`'s standard output (up to the first line
/// feed, a carriage return before it dropped); "unknown version" when the
/// output is empty.
std::string version_line(std::string_view stdout_bytes);

}  // namespace kestrova::commands
