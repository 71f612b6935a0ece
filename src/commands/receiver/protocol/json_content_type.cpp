/*
 * Decides whether a Content-Type value names JSON by parsing the media type by hand: a token type,
 * a slash, a token subtype that may carry a "+suffix", and optional "; name=value" parameters.
 * Type, subtype and suffix are compared without regard to case only after the whole value has
 * parsed.
 */
#include "commands/receiver/protocol/json_content_type.h"

#include "commands/receiver/protocol/ascii_case.h"

namespace kestrova::receiver {
namespace {

// The HTTP token characters are letters, digits and these marks; space, '/', ';', '=' and '"' are
// not among them.
bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_quoted_char(char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E && c != '"'); }

/// `; name=value` pairs after the subtype: blanks may lead a pair, a value is
/// a token or a quoted string, and a quoted string may be followed by blanks.
bool parameters_are_well_formed(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    const std::size_t name = i;
    while (i < s.size() && is_token_char(s[i])) ++i;
    // A name must be non-empty and followed by '=', so "charset" alone or "=utf-8" is refused.
    if (i == s.size() || s[i] != '=' || i == name) return false;
    ++i;
    if (i < s.size() && s[i] == '"') {
      ++i;
      while (i < s.size() && is_quoted_char(s[i])) ++i;
      if (i == s.size()) return false;
      ++i;  // closing quote
      while (i < s.size() && s[i] == ' ') ++i;
      // After a quoted value only blanks may come before the next ';' or the end; the ++i below
      // may step one past the end, which only ends the loop.
      if (i < s.size() && s[i] != ';') return false;
      ++i;
      continue;
    }
    const std::size_t value = i;
    while (i < s.size() && is_token_char(s[i])) ++i;
    if (i == s.size()) return true;
    if (s[i] != ';' || i == value) return false;
    ++i;
  }
  return true;
}

}  // namespace

bool is_json_content_type(std::string_view value) {
  for (const char c : value) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
  }
  const auto slash = value.find('/');
  if (slash == std::string_view::npos || slash == 0) return false;
  const auto type = value.substr(0, slash);
  for (const char c : type) {
    if (!is_token_char(c)) return false;
  }
  auto rest = value.substr(slash + 1);
  std::size_t end = 0;
  std::size_t plus = std::string_view::npos;
  for (; end < rest.size(); ++end) {
    const char c = rest[end];
    // The last '+' after the first subtype character marks the suffix, so "vnd.api+json" splits
    // into "vnd.api" and "json"; a ';' ends the subtype unless it comes first.
    if (c == '+' && end > 0) {
      plus = end;
    } else if (c == ';' && end > 0) {
      break;
    } else if (!is_token_char(c)) {
      return false;
    }
  }
  if (end == 0) return false;
  if (end < rest.size() && !parameters_are_well_formed(rest.substr(end + 1))) return false;
  const auto full = rest.substr(0, end);
  const auto subtype = plus == std::string_view::npos ? full : full.substr(0, plus);
  const auto suffix = plus == std::string_view::npos ? std::string_view() : full.substr(plus + 1);
  return equals_ignoring_ascii_case(type, "application") && (equals_ignoring_ascii_case(subtype, "json") || equals_ignoring_ascii_case(suffix, "json"));
}

}  // namespace kestrova::receiver
