/*
 * Assembles the host's start-up context in one step. It decompresses the embedded assets, which
 * can throw, and copies the fixed policy, window settings and icon.
 */
#include "host/app_context.h"

#include "config/csp.h"
#include "host/assets/embedded_assets.h"

namespace kestrova {

std::unique_ptr<AppContext> build_app_context() {
  return std::make_unique<AppContext>(AppContext{
      .assets = AssetStore(embedded_assets()),
      .csp = std::string(config::kContentSecurityPolicy),
      .window = config::kMainWindow,
      .window_icon = embedded_window_icon(),
  });
}

}  // namespace kestrova
