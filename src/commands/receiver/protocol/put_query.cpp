#include "commands/receiver/protocol/put_query.h"

#include <optional>

#include "commands/receiver/protocol/percent_decode.h"
#include "text/utf8.h"

namespace kestrova::receiver {
namespace {

/// A form field: "+" is a blank, escapes are decoded, and bytes that are not
/// UTF-8 become U+FFFD rather than refusing the request.
std::string form_text(std::string_view raw) {
  std::string spaced(raw);
  for (char& c : spaced) {
    if (c == '+') c = ' ';
  }
  return lossy_utf8(percent_decode(spaced));
}

/// The unsigned reading of a decimal text with an optional "+", with the
/// messages of the phone's contract.
std::optional<std::string> parse_offset(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return "cannot parse integer from empty string";
  if (text == "+") return "invalid digit found in string";
  if (text.front() == '+') text.remove_prefix(1);
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return "invalid digit found in string";
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return "number too large to fit in target type";
    value = value * 10 + digit;
  }
  return std::nullopt;
}

}  // namespace

std::variant<PutQuery, std::string> decode_put_query(std::string_view query) {
  std::optional<PutQuery> found;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const auto pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    if (form_text(pair.substr(0, eq)) != "offset") continue;
    if (found) return std::string("duplicate field `offset`");
    const std::string value = eq == std::string_view::npos ? std::string() : form_text(pair.substr(eq + 1));
    PutQuery q;
    if (auto fault = parse_offset(value, q.offset)) return "offset: " + *fault;
    found = q;
  }
  if (!found) return std::string("missing field `offset`");
  return *found;
}

}  // namespace kestrova::receiver
