/*
 * Checks resolve_app_dirs against a table of environments, each served by a lookup lambda that
 * answers only from its own map, so the real environment never enters the result.
 */
#include "platform/app_dirs.h"

#include <gtest/gtest.h>

#include <map>

namespace kestrova {
namespace {

TEST(AppDirs, FollowsTheXdgRules) {
  struct Case {
    std::map<std::string, std::string> env;
    // Nothing here means no folders are expected for that environment.
    std::optional<std::pair<std::string, std::string>> dirs;
  };
  // A relative or empty XDG value falls back to HOME; absolute XDG values need no HOME;
  // XDG_DATA_HOME alone without HOME leaves the cache without a base, so nothing resolves.
  const std::vector<Case> cases{
      {{{"HOME", "/home/u"}},
       std::pair{"/home/u/.local/share/com.kestrova.studio", "/home/u/.cache/com.kestrova.studio"}},
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CACHE_HOME", "/c"}},
       std::pair{"/d/com.kestrova.studio", "/c/com.kestrova.studio"}},
      {{{"HOME", "/home/u"}, {"XDG_DATA_HOME", "relative"}, {"XDG_CACHE_HOME", ""}},
       std::pair{"/home/u/.local/share/com.kestrova.studio", "/home/u/.cache/com.kestrova.studio"}},
      {{{"XDG_DATA_HOME", "/d"}, {"XDG_CACHE_HOME", "/c"}}, std::pair{"/d/com.kestrova.studio", "/c/com.kestrova.studio"}},
      {{{"XDG_DATA_HOME", "/d"}}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto dirs = resolve_app_dirs([&](const char* name) -> std::optional<std::string> {
      const auto it = c.env.find(name);
      return it == c.env.end() ? std::nullopt : std::optional(it->second);
    });
    // Stops before c.dirs is dereferenced when the presence differs.
    ASSERT_EQ(dirs.has_value(), c.dirs.has_value());
    if (dirs) {
      EXPECT_EQ(dirs->data, c.dirs->first);
      EXPECT_EQ(dirs->cache, c.dirs->second);
    }
  }
}

}  // namespace
}  // namespace kestrova
