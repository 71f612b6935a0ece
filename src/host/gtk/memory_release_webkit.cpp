#include <malloc.h>

#include <filesystem>
#include <system_error>

#include "host/gtk/gtk_host.h"
#include "host/gtk/web_extension/memory_message.h"

namespace kestrova::gtk {

void install_memory_release(WebKitWebContext* web_context) {
  // Found beside the executable, as the build leaves it. Without it the web
  // process runs as before and only this process gives memory back.
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  const auto folder = exe.parent_path() / kWebExtensionsFolder;
  if (!std::filesystem::is_directory(folder, ec)) return;
  webkit_web_context_set_web_extensions_directory(web_context, folder.c_str());
}

void release_memory(WebKitWebView* view) {
  if (view) {
    WebKitUserMessage* message = webkit_user_message_new(kGiveBackMemoryMessage, nullptr);
    // Floating: the context takes it.
    webkit_web_context_send_message_to_all_extensions(webkit_web_view_get_context(view), message);
  }
  // Probes, proxies and thumbnails leave free pages in this process's arenas too.
  malloc_trim(0);
}

}  // namespace kestrova::gtk
