#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::gtk {

/// The local files named by a text/uri-list (CRLF-separated lines, "#"
/// comments): file: URIs of this machine, decoded to absolute paths as UTF-8
/// text; other URIs are skipped.
std::vector<std::string> paths_from_uri_list(std::string_view text);

}  // namespace kestrova::gtk
