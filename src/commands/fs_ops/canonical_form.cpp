/*
 * Resolves a path's links and ".." with realpath. When the whole path does not resolve, it
 * resolves the longest leading part that does and appends the rest unchanged.
 */
#include "commands/fs_ops/canonical_form.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/path_text.h"

namespace kestrova::commands {
namespace {

std::optional<std::string> resolved(const std::string& path) {
  // realpath with a null buffer allocates its answer; the unique_ptr frees it with std::free.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

}  // namespace

std::string canonical_form(const std::string& path) {
  // An embedded NUL would cut c_str short and resolve a different path, so such a path never goes
  // to realpath.
  if (path.find('\0') == std::string::npos) {
    if (auto whole = resolved(path)) return *whole;
  }
  const bool absolute = path.starts_with('/');
  std::vector<std::string_view> parts;
  for (std::size_t at = absolute ? 1 : 0; at < path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    parts.push_back(std::string_view(path).substr(at, end - at));
    at = end + 1;
  }
  // keep starts one below the part count. For "/a/b/new/c" where only /a/b exists, "/a/b/new"
  // fails, then "/a/b" resolves and "new" and "c" are appended. keep 0 tries "/" or ".".
  for (std::size_t keep = parts.size(); keep-- > 0;) {
    std::string head = absolute ? "/" : ".";
    for (std::size_t i = 0; i < keep; ++i) head = join_path(head, parts[i]);
    const auto base = head.find('\0') == std::string::npos ? resolved(head) : std::nullopt;
    if (!base) continue;
    std::string out = *base;
    for (std::size_t i = keep; i < parts.size(); ++i) out = join_path(out, parts[i]);
    return out;
  }
  return path;
}

}  // namespace kestrova::commands
