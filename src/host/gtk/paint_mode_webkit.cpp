#include <cstdlib>
#include <string>

#include "host/gtk/gtk_host.h"
#include "host/paint_mode.h"
#include "platform/gl_renderer.h"

namespace kestrova::gtk {

void choose_paint_mode() {
  const std::optional<std::string> renderer = probe_gl_renderer();
  const auto add = paint_settings_to_add(renderer, [](std::string_view name) {
    return std::getenv(std::string(name).c_str()) != nullptr;
  });
  // Web processes inherit this process's environment; WebKit offers no other
  // way to hand them these.
  for (const auto& setting : add) setenv(std::string(setting.name).c_str(), std::string(setting.value).c_str(), 0);
}

}  // namespace kestrova::gtk
