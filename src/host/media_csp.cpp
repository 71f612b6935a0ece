/*
 * Walks the policy one semicolon-separated directive at a time, copies each byte for byte, and
 * appends the origin after the sources of img-src and media-src.
 */
#include "host/media_csp.h"

namespace kestrova {

std::string csp_with_media_origin(std::string_view csp, std::string_view origin) {
  std::string out;
  for (std::size_t start = 0; start < csp.size();) {
    const std::size_t end = std::min(csp.find(';', start), csp.size());
    const std::string_view directive = csp.substr(start, end - start);
    const std::string_view name = directive.substr(directive.find_first_not_of(' '));
    out += directive;
    // The trailing space in each name means a directive matches only when at least one source
    // follows its name.
    if (!origin.empty() && (name.starts_with("img-src ") || name.starts_with("media-src "))) {
      out += ' ';
      out += origin;
    }
    if (end < csp.size()) out += ';';
    start = end + 1;
  }
  return out;
}

}  // namespace kestrova
