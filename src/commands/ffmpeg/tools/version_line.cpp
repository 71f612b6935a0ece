/*
 * Returns the first line of ffmpeg -version output as valid UTF-8, with a trailing carriage return
 * dropped, or a fixed fallback when the output is empty.
 */
#include "commands/ffmpeg/tools/version_line.h"

#include "text/utf8.h"

namespace kestrova::commands {

std::string version_line(std::string_view stdout_bytes) {
  const std::string text = lossy_utf8(stdout_bytes);
  if (text.empty()) return "unknown version";
  const auto end = text.find('\n');
  if (end == std::string::npos) return text;
  std::string line = text.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace kestrova::commands
