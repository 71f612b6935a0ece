/*
 * Checks one path component against the plain-name rules and joins it to a folder only when they
 * hold.
 */
#include "commands/receiver/state/media_path.h"

namespace kestrova::receiver {

bool is_plain_component(std::string_view component) {
  if (component.empty() || component == "." || component == "..") return false;
  // The set is built with an explicit length of 3, since a bare literal would end at its NUL and
  // leave NUL out of the set.
  return component.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

std::optional<std::filesystem::path> child_path(const std::filesystem::path& folder, std::string_view component) {
  if (!is_plain_component(component)) return std::nullopt;
  return folder / std::filesystem::path(std::string(component));
}

}  // namespace kestrova::receiver
