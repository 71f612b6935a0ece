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
  // A thread's arena gives back the free space at its end only by itself,
  // when a block is freed there, and only beyond a threshold that glibc
  // raises to twice the largest block it has returned to the system (up to
  // 64 MiB); malloc_trim does not touch those ends. With a dozen decoder
  // threads that each freed video frames, megabytes stay per arena. Fixed
  // thresholds keep each arena's free end small; frames of up to 4 MiB
  // still come from the arenas, as mapping each anew costs the player CPU.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 10);
  g_signal_connect(extension, "user-message-received", G_CALLBACK(on_message), nullptr);
}
