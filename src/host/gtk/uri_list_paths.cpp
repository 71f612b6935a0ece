#include "host/gtk/uri_list_paths.h"

#include <glib.h>

namespace kestrova::gtk {

std::vector<std::string> paths_from_uri_list(std::string_view text) {
  std::vector<std::string> paths;
  const std::string terminated(text);
  gchar** uris = g_uri_list_extract_uris(terminated.c_str());
  for (gchar** uri = uris; uri && *uri; ++uri) {
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(*uri, &host, nullptr);
    // A file on another machine has no local path the commands could use.
    const bool local = path && (!host || g_ascii_strcasecmp(host, "localhost") == 0);
    if (local) {
      gchar* utf8 = g_filename_display_name(path);  // the page's paths are text
      paths.emplace_back(utf8);
      g_free(utf8);
    }
    g_free(path);
    g_free(host);
  }
  g_strfreev(uris);
  return paths;
}

}  // namespace kestrova::gtk
