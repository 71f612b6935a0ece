#pragma once
#include <optional>
#include <string>

namespace kestrova {

/// The renderer string (GL_RENDERER) of the GL the window's display offers,
/// read from a context made and dropped at once; nothing when no context can
/// be made there (no EGL, no driver, a display without GL). Call on the main
/// thread after the toolkit has opened its display. Never throws.
std::optional<std::string> probe_gl_renderer();

}  // namespace kestrova
