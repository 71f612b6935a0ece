#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

// Lexical POSIX path handling: nothing here touches the disk.

/// `path` rebuilt from its components: repeated separators, "." components
/// (except a leading one of a relative path) and a trailing separator dropped;
/// ".." is kept. "/a//b/./c/" gives "/a/b/c".
std::string rebuilt_path(std::string_view path);

/// The last component of `path` and what lies before it.
struct PathTail {
  /// Everything before the last component, trailing separators and "."
  /// components trimmed ("" for a bare name); nothing for the root and the
  /// empty path, which have no parent.
  std::optional<std::string> parent;
  /// The last component when it is a name; nothing for "..", "." and the root.
  std::optional<std::string> name;
};
PathTail split_path_tail(std::string_view path);

/// The file name without its last extension: "match.final.mp4" gives
/// "match.final"; a name without a dot, or whose only dot leads, stays whole.
std::string file_stem(std::string_view name);

/// `dir` and `name` joined with one separator ("" and "/" need none).
std::string join_path(std::string_view dir, std::string_view name);

}  // namespace kestrova
