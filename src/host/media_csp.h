#pragma once
#include <string>
#include <string_view>

namespace kestrova {

/// The page's policy with `origin` (the media server's) added at the end of
/// the sources of img-src and media-src, and every other byte unchanged.
/// An empty origin leaves the policy as it is.
std::string csp_with_media_origin(std::string_view csp, std::string_view origin);

}  // namespace kestrova
