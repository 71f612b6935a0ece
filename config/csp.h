#pragma once
#include <string_view>

namespace kestrova::config {

/// Sent as a header of every page response. Remote requests of the page go
/// through the host's HTTPS client, never through the web view itself.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' asset: http://asset.localhost data: blob:; "
    "media-src 'self' asset: http://asset.localhost blob:; "
    "connect-src 'self' ipc: http://ipc.localhost; font-src 'self' data:";

/// The page's own origin: the custom scheme that serves the embedded assets.
inline constexpr std::string_view kPageScheme = "kestrova";
inline constexpr std::string_view kPageOrigin = "kestrova://localhost";

}  // namespace kestrova::config
