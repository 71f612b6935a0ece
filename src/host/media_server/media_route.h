#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

/// Where a request to the media server leads before any grant is looked at.
struct MediaRoute {
  /// An answer that needs no file (400, 403, 404, 405); 0 to go on with `path`.
  int status = 0;
  /// The requested local path, decoded and rebuilt the way grants are stored.
  std::string path;
  bool head = false;
};

/// Checks a request against the server's identity: the Host header must name
/// exactly `expected_host` (a page of another origin, or a name rebound to
/// 127.0.0.1, says something else), the method must be GET or HEAD, and the
/// target must be "/<secret>/" followed by the percent-encoded path.
MediaRoute route_media_request(std::string_view method, std::string_view target, std::string_view host,
                               std::string_view expected_host, std::string_view secret);

/// The local path in a request target's path part: every %XX decoded,
/// nothing else changed; nothing when an escape is malformed.
std::optional<std::string> percent_decoded(std::string_view text);

}  // namespace kestrova
