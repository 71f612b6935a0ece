#pragma once
#include <memory>
#include <span>
#include <string>

#include "config/window.h"
#include "host/assets/asset_store.h"

namespace kestrova {

/// Everything the host needs to open the window, fixed at build time.
struct AppContext {
  AssetStore assets;
  std::string csp;
  config::WindowConfig window;
  std::span<const unsigned char> window_icon;
};

/// Builds the context from the embedded tables; throws when they are corrupt.
std::unique_ptr<AppContext> build_app_context();

}  // namespace kestrova
