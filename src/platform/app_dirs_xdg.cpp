/*
 * Resolves the per-user data and cache folders from the XDG variables with HOME fallbacks,
 * appending the application identifier to each; the lookup-taking form does the work, and the
 * plain form feeds it this process's environment, taking HOME from the password database when the
 * variable is unset or empty.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "config/identity.h"
#include "platform/app_dirs.h"

namespace kestrova {
namespace {

std::optional<std::filesystem::path> base_dir(const EnvLookup& env, const char* var, const char* fallback,
                                              const std::optional<std::string>& home) {
  // Only a non-empty absolute value counts: "relative" or "" falls through to the home fallback.
  if (auto value = env(var); value && !value->empty() && value->front() == '/') return *value;
  if (!home) return std::nullopt;
  return std::filesystem::path(*home) / fallback;
}

}  // namespace

std::optional<AppDirs> resolve_app_dirs(const EnvLookup& env) {
  auto home = env("HOME");
  // An empty HOME counts as unset, so no relative base such as ".cache" can come out.
  if (home && home->empty()) home.reset();
  const auto data = base_dir(env, "XDG_DATA_HOME", ".local/share", home);
  const auto cache = base_dir(env, "XDG_CACHE_HOME", ".cache", home);
  // Either base missing yields nothing, e.g. XDG_DATA_HOME=/d with no HOME.
  if (!data || !cache) return std::nullopt;
  const std::string id(config::kIdentifier);
  return AppDirs{*data / id, *cache / id};
}

std::optional<AppDirs> resolve_app_dirs() {
  return resolve_app_dirs([](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "HOME") {
      if (const char* h = std::getenv("HOME"); h && *h) return std::string(h);
      if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return std::string(pw->pw_dir);
      return std::nullopt;
    }
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  });
}

}  // namespace kestrova
