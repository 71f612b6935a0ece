// Loaded into WebKit's web process. Once the page's players are gone, two
// kinds of memory stay behind: the engine's own (the script heap, code
// compiled for it, caches of resources, fonts and layers), which it gives
// back only when the system runs short, and the pages the media decoders
// freed in their threads' glibc arenas, which glibc returns only when asked.
#include <dlfcn.h>
#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>

#include "host/gtk/web_extension/memory_message.h"

namespace {

// What the engine does itself under critical memory pressure: collect the
// script heap now, drop what its caches can rebuild, trim its allocators.
// The public interface offers no way to ask for it, so it is found by the
// names the engine's library exports; an engine without them only gets the
// arena trim below.
using Singleton = void* (*)();
using Release = void (*)(void* handler, bool critical, bool synchronous);

void release_engine_memory() {
  static const auto singleton =
      reinterpret_cast<Singleton>(dlsym(RTLD_DEFAULT, "_ZN3WTF21MemoryPressureHandler9singletonEv"));
  static const auto release = reinterpret_cast<Release>(
      dlsym(RTLD_DEFAULT, "_ZN3WTF21MemoryPressureHandler13releaseMemoryENS_8CriticalENS_11SynchronousE"));
  if (singleton && release) release(singleton(), true, true);
}

gboolean on_message(WebKitWebExtension*, WebKitUserMessage* message, gpointer) {
  if (std::strcmp(webkit_user_message_get_name(message), kestrova::gtk::kGiveBackMemoryMessage) != 0) return FALSE;
  release_engine_memory();
  malloc_trim(0);
  return TRUE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "user-message-received", G_CALLBACK(on_message), nullptr);
}
