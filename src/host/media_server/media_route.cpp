/*
 * Routes a media request before any grant or file is looked at. It checks the Host, then the
 * method, then the secret first segment, then percent-decodes the rest. Only status 0 carries a
 * path, and that path has gone through rebuilt_path.
 */
#include "host/media_server/media_route.h"

#include "platform/path_text.h"
#include "text/hex.h"

namespace kestrova {
namespace {

/// Compares without an early exit, so answer times say nothing about how
/// much of a guessed secret was right.
bool same_secret(std::string_view given, std::string_view secret) {
  // Only a length mismatch exits early; equal lengths always run the whole loop.
  if (given.size() != secret.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < secret.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ secret[i]);
  return diff == 0;
}

}  // namespace

std::optional<std::string> percent_decoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A trailing "%2" has too few characters after it and gives 400.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_digit_value(text[i + 1]);
    const int low = hex_digit_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

MediaRoute route_media_request(std::string_view method, std::string_view target, std::string_view host,
                               std::string_view expected_host, std::string_view secret) {
  // The Host is checked first, so a wrong Host gets 403 even with a bad method.
  if (host != expected_host) return {403};
  const bool head = method == "HEAD";
  if (!head && method != "GET") return {405};
  // The query is cut off before decoding, so "?t=3" does not change the path.
  std::string_view rest = target.substr(0, target.find('?'));
  if (!rest.starts_with('/')) return {404};
  rest.remove_prefix(1);
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos || !same_secret(rest.substr(0, slash), secret)) return {404};
  const auto path = percent_decoded(rest.substr(slash + 1));
  if (!path) return {400};
  // A decoded %00 gives 404, so a path with a NUL byte never reaches the file system.
  if (path->empty() || path->find('\0') != std::string::npos) return {404};
  return {0, rebuilt_path(*path), head};
}

}  // namespace kestrova
