/*
 * Turns a tool's raw output bytes into valid UTF-8 and pulls text out of it. lossy_utf8 walks the
 * bytes once, copying ASCII and each whole well-formed sequence, and writes one replacement
 * character for each rejected run. version_line runs its input through lossy_utf8 before cutting
 * out the first line, and trim_space narrows a view without copying.
 */
#include "commands/ffmpeg/tool_text.h"

namespace kestrova::commands {
namespace {

// The UTF-8 bytes of U+FFFD, appended once for each rejected run.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool continuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

/// Length of the sequence a lead byte announces and the range its second byte
/// must fall in (which rules out overlong forms and surrogates); 0 for a byte
/// that cannot start a sequence.
struct Lead {
  int length;
  unsigned char low, high;
};

Lead lead_of(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // A byte that cannot start a sequence, such as a lone continuation byte, gets length 0 and
    // skips the loop, so valid stays 1 and that single byte becomes one replacement.
    const Lead lead = lead_of(b);
    std::size_t valid = 1;  // bytes of the sequence checked so far
    bool complete = lead.length > 0;
    if (complete) {
      for (int k = 1; k < lead.length; ++k) {
        if (i + k >= bytes.size()) {
          complete = false;
          break;
        }
        const auto c = static_cast<unsigned char>(bytes[i + k]);
        // Only the second byte is held to the narrower range from lead_of; any later byte only
        // needs to be a continuation byte.
        const bool ok = k == 1 ? (c >= lead.low && c <= lead.high) : continuation(c);
        if (!ok) {
          complete = false;
          break;
        }
        ++valid;
      }
    }
    if (complete) {
      out.append(bytes.substr(i, valid));
    } else {
      out.append(kReplacement);
    }
    // Advancing by valid rather than by the announced length means a cut-off sequence swallows
    // only the bytes that matched. For "\xE4\xB8" "x", E4 announces 3, B8 passes and x fails, so
    // two bytes become one replacement and x is read next as ASCII.
    i += valid;
  }
  return out;
}

std::string_view trim_space(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

std::string version_line(std::string_view stdout_bytes) {
  const std::string text = lossy_utf8(stdout_bytes);
  if (text.empty()) return "unknown version";
  const auto end = text.find('\n');
  // Output with no line feed at all is returned whole.
  if (end == std::string::npos) return text;
  std::string line = text.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace kestrova::commands
