/*
 * Decides where a navigation may go. URIs on the page origin load in the window. A system-link
 * scheme asked for a new window goes to the system. Everything else is refused.
 */
#include "host/navigation_policy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "config/csp.h"

namespace kestrova {
namespace {

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char p, char t) { return std::tolower(static_cast<unsigned char>(t)) == p; });
}

bool is_page_origin(std::string_view uri) {
  const std::string origin(config::kPageOrigin);
  // Requiring "/" after the origin stops a longer host that merely begins with the origin text.
  return uri == origin || uri.starts_with(origin + "/");
}

}  // namespace

bool is_system_link(std::string_view uri) {
  constexpr std::array<std::string_view, 4> kSchemes{"http://", "https://", "mailto:", "tel:"};
  return std::ranges::any_of(kSchemes, [&](std::string_view s) { return starts_with_ci(uri, s); });
}

NavigationVerdict judge_navigation(std::string_view uri, bool wants_new_window) {
  // A new-window request never loads in the window, even on the page origin.
  if (wants_new_window) return is_system_link(uri) ? NavigationVerdict::OpenWithSystem : NavigationVerdict::Refuse;
  return is_page_origin(uri) ? NavigationVerdict::Allow : NavigationVerdict::Refuse;
}

}  // namespace kestrova
