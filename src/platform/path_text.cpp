/*
 * Rewrites POSIX path text without touching the disk: rebuilt_path splits on '/' and rejoins the
 * non-empty components, split_path_tail trims the tail with trim_tail and cuts at the last
 * separator, and file_stem and join_path work on single names.
 */
#include "platform/path_text.h"

#include <algorithm>
#include <vector>

namespace kestrova {
namespace {

/// Drops trailing separators and trailing "." components, keeping a lone root.
std::string_view trim_tail(std::string_view p) {
  // Each pass strips one character: "/a/." loses "." to give "/a/", then "/" to give "/a"; a lone
  // "/" is never shortened.
  for (;;) {
    if (p.size() > 1 && p.back() == '/') {
      p.remove_suffix(1);
    } else if (p.size() >= 2 && p.ends_with("/.")) {
      p.remove_suffix(1);
    } else {
      return p;
    }
  }
}

}  // namespace

std::string rebuilt_path(std::string_view path) {
  const bool absolute = path.starts_with('/');
  std::vector<std::string_view> parts;
  // Running to at == size reads the component after the last '/', and clamping find's npos to size
  // makes that final piece end at the string's end.
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    const std::string_view part = path.substr(at, end - at);
    // A leading "." of a relative path stays: "./x" names the working folder's x explicitly.
    if (!part.empty() && (part != "." || at == 0)) parts.push_back(part);
    at = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out;
}

PathTail split_path_tail(std::string_view path) {
  const std::string_view p = trim_tail(path);
  if (p.empty() || p == "/") return {};
  const auto slash = p.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? p : p.substr(slash + 1);
  // before keeps its separator, so for "/match.mp4" it is "/" and trim_tail leaves the root, while
  // "/videos/" is trimmed to "/videos".
  const std::string_view before = slash == std::string_view::npos ? std::string_view() : p.substr(0, slash + 1);
  PathTail tail;
  tail.parent = std::string(trim_tail(before));
  if (last != "." && last != "..") tail.name = std::string(last);
  return tail;
}

std::string file_stem(std::string_view name) {
  const auto dot = name.rfind('.');
  // dot == 0 keeps ".hidden" whole, since a leading dot is not an extension.
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return out;
}

}  // namespace kestrova
