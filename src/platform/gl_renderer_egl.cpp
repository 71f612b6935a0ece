#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gdk/gdk.h>

#include <cstring>

#include "platform/gl_renderer.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace kestrova {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER, without pulling in a GL header for one name
using GetString = const unsigned char* (*)(unsigned);

bool has_extension(EGLDisplay display, const char* name) {
  const char* list = eglQueryString(display, EGL_EXTENSIONS);
  if (!list) return false;
  const std::size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
    if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) return true;
  }
  return false;
}

// The EGL display of the toolkit's own connection, on the platform WebKit
// takes for the same window, so the driver asked is the one the web view gets.
EGLDisplay display_of_window_system() {
  GdkDisplay* gdk = gdk_display_get_default();
  if (!gdk) return EGL_NO_DISPLAY;
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(gdk)) {
    return eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, gdk_x11_display_get_xdisplay(gdk), nullptr);
  }
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(gdk)) {
    return eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, gdk_wayland_display_get_wl_display(gdk), nullptr);
  }
#endif
  return EGL_NO_DISPLAY;
}

/// A GLES 2 context current on this thread without a window: configless and
/// surfaceless where the driver allows (every Mesa and NVIDIA driver does),
/// else on a 1x1 pbuffer. Leaves `surface` to release.
EGLContext make_current_context(EGLDisplay display, EGLSurface& surface) {
  if (!eglBindAPI(EGL_OPENGL_ES_API)) return EGL_NO_CONTEXT;
  const bool surfaceless = has_extension(display, "EGL_KHR_surfaceless_context");
  EGLConfig config = EGL_NO_CONFIG_KHR;
  if (!surfaceless || !has_extension(display, "EGL_KHR_no_config_context")) {
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLint found = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &found) || found < 1) return EGL_NO_CONTEXT;
  }
  const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) return EGL_NO_CONTEXT;
  if (!surfaceless) {
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    surface = eglCreatePbufferSurface(display, config, size);
  }
  if ((surfaceless || surface != EGL_NO_SURFACE) && eglMakeCurrent(display, surface, surface, context)) return context;
  eglDestroyContext(display, context);
  return EGL_NO_CONTEXT;
}

}  // namespace

std::optional<std::string> probe_gl_renderer() {
  EGLDisplay display = display_of_window_system();
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return std::nullopt;
  // The display stays initialised: the web view opens the same one right
  // after, and would only load the same driver again.
  EGLSurface surface = EGL_NO_SURFACE;
  EGLContext context = make_current_context(display, surface);
  if (context == EGL_NO_CONTEXT) {
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    return std::nullopt;
  }
  std::optional<std::string> renderer;
  // libglvnd's EGL hands out core GL functions too (EGL_KHR_client_get_all_proc_addresses).
  if (auto get_string = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"))) {
    if (const unsigned char* text = get_string(kGlRenderer)) renderer = reinterpret_cast<const char*>(text);
  }
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(display, context);
  if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
  return renderer;
}

}  // namespace kestrova
