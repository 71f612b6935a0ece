#pragma once
#include <string>
#include <string_view>

namespace kestrova::commands {

/// A tool's output bytes as UTF-8 text: every invalid sequence (its longest
/// valid-looking prefix) becomes one U+FFFD, so error texts always reach the
/// page as valid JSON strings.
std::string lossy_utf8(std::string_view bytes);

/// `text` without ASCII white space at both ends.
std::string_view trim_space(std::string_view text);

/// The first line of `ffmpeg -version`'s standard output (up to the first line
/// feed, a carriage return before it dropped); "unknown version" when the
/// output is empty.
std::string version_line(std::string_view stdout_bytes);

}  // namespace kestrova::commands
