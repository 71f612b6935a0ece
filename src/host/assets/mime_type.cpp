/*
 * Maps a file name to a content type by the text after its last dot. Only the final path segment
 * is searched, and the extension is lowercased before it is matched against a fixed table;
 * anything unmatched is binary.
 */
#include "host/assets/mime_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace kestrova {

std::string_view mime_type_for(std::string_view file_name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
      {"html", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"wasm", "application/wasm"},
      {"txt", "text/plain"},
      {"mp4", "video/mp4"},
      {"m4v", "video/mp4"},
      {"mov", "video/quicktime"},
      {"mkv", "video/x-matroska"},
      {"webm", "video/webm"},
      {"avi", "video/x-msvideo"},
  }};
  const auto slash = file_name.find_last_of('/');
  // Only the last segment is searched, so the dot in "/dir.d/noext" is ignored.
  const auto base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  const auto dot = base.find_last_of('.');
  // A name ending in a dot yields an empty extension, which matches no entry and falls through to
  // the binary type.
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(base.substr(dot + 1));
  // Lowercasing lets "b.JS" match "js"; passing unsigned char keeps tolower defined for bytes
  // above 127.
  std::ranges::transform(ext, ext.begin(), [](unsigned char c) { return std::tolower(c); });
  // A linear scan over 22 pairs; the first equal extension wins.
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return type;
  }
  return "application/octet-stream";
}

}  // namespace kestrova
