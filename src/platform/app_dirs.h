#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace kestrova {

/// The application's per-user folders (not created here).
struct AppDirs {
  std::filesystem::path data;   ///< $XDG_DATA_HOME/com.kestrova.studio
  std::filesystem::path cache;  ///< $XDG_CACHE_HOME/com.kestrova.studio
};

/// Looks a variable up; returns nothing when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const char*)>;

/// Resolves the folders by the XDG base-directory rules (a relative XDG value
/// is ignored, as the rules say); nothing when no home folder is known.
std::optional<AppDirs> resolve_app_dirs(const EnvLookup& env);

/// The same for this process's environment and user.
std::optional<AppDirs> resolve_app_dirs();

}  // namespace kestrova
