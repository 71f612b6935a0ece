#pragma once
#include <string>
#include <string_view>

namespace kestrova::commands {

/// A path as ffmpeg and ffprobe must get it: always a local file. An absolute
/// path goes unchanged; any other gets "./" in front, so that names such as
/// "concat:…", "http:…", "-" or "-f" (which may come from phones and venue
/// packages) are read neither as a protocol nor as an option, while a
/// relative entry of a concat list still resolves against the list's folder.
std::string local_path_arg(std::string_view path);

}  // namespace kestrova::commands
