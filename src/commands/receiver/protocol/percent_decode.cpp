/*
 * Percent-decodes URL path segments, and accepts the decoded bytes as a path parameter only when
 * they form valid UTF-8.
 */
#include "commands/receiver/protocol/percent_decode.h"

#include "text/utf8.h"
#include "text/hex.h"

namespace kestrova::receiver {

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "%" needs two characters after it: "%41" gives 4*16+1 = 65, while a trailing "%4" or a
    // "%zz" is copied unchanged.
    const int hi = text[i] == '%' && i + 2 < text.size() ? hex_digit_value(text[i + 1]) : -1;
    const int lo = hi >= 0 ? hex_digit_value(text[i + 2]) : -1;
    if (lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::optional<std::string> decode_path_param(std::string_view segment) {
  std::string decoded = percent_decode(segment);
  if (!is_valid_utf8(decoded)) return std::nullopt;
  return decoded;
}

}  // namespace kestrova::receiver
