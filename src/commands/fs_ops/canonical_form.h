#pragma once
#include <string>

namespace kestrova::commands {

/// `path` with links and ".." resolved. When the whole path cannot be
/// resolved, its longest resolvable leading part is, and the rest is appended
/// unchanged. Expects a rebuilt path (no empty or "." components); blocking.
std::string canonical_form(const std::string& path);

}  // namespace kestrova::commands
