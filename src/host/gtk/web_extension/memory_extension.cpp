// Loaded into WebKit's web process. Its media decoders allocate from glibc
// on threads of their own, each with its own arena; once they are gone the
// arenas keep the freed pages, and glibc returns them only when asked.
#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>

#include "host/gtk/web_extension/memory_message.h"

namespace {

gboolean on_message(WebKitWebExtension*, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), kestrova::gtk::kGiveBackMemoryMessage) != 0) return FALSE;
  malloc_trim(0);
  return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "user-message-received", G_CALLBACK(on_message), nullptr);
}
