/*
 * Builds file name patterns and completed save names from a filter's extensions.
 * `case_insensitive_glob` feeds GTK filters, and `with_filter_extension` decides the final name of
 * a save answer. Both ignore case for ASCII letters only.
 */
#include "platform/filter_pattern.h"

#include <algorithm>
#include <cctype>

namespace kestrova {

std::string case_insensitive_glob(std::string_view extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    const auto u = static_cast<unsigned char>(c);
    // Each letter becomes a bracket pair of both cases, e.g. "webm" gives "*.[wW][eE][bB][mM]";
    // digits are copied as they stand.
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

std::string with_filter_extension(const std::string& path, const std::vector<std::string>& extensions) {
  if (extensions.empty()) return path;
  const auto ends_in = [&path](const std::string& extension) {
    // The path must be longer than the extension and have a dot just before it, so "/out/amp4" has
    // 'a' there and does not count as ending in "mp4".
    if (path.size() <= extension.size() || path[path.size() - extension.size() - 1] != '.') return false;
    return std::equal(extension.begin(), extension.end(), path.end() - static_cast<std::ptrdiff_t>(extension.size()),
                      [](char a, char b) {
                        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                      });
  };
  if (std::any_of(extensions.begin(), extensions.end(), ends_in)) return path;
  // Only the first extension is appended, e.g. "/out/dots" under {"kest", "json"} becomes
  // "/out/dots.kest".
  return path + "." + extensions.front();
}

}  // namespace kestrova
