/*
 * Trims ASCII white space from a view without copying, and cuts the first line out of ffmpeg's
 * version banner after making it valid UTF-8 with lossy_utf8.
 */
#include "commands/ffmpeg/tools/tool_text.h"

namespace kestrova::commands {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string_view trim_space(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::string version_line(std::string_view stdout_bytes) {
  const std::string text = lossy_utf8(stdout_bytes);
  // Only output that is entirely empty gets the fallback; output that starts with a line feed
  // yields an empty line.
  if (text.empty()) return "unknown version";
  const auto end = text.find('\n');
  if (end == std::string::npos) return text;
  std::string line = text.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace kestrova::commands
