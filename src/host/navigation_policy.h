#pragma once
#include <string_view>

namespace kestrova {

enum class NavigationVerdict { Allow, OpenWithSystem, Refuse };

/// Keeps the one window on the page: only the page's own origin loads inside
/// it; a web or mail link asked for a new window (target "_blank", or a
/// ctrl- or shift-click) goes to the system instead; everything else is refused.
NavigationVerdict judge_navigation(std::string_view uri, bool wants_new_window);

/// http:, https:, mailto: and tel: links, the only ones handed to the system.
bool is_system_link(std::string_view uri);

}  // namespace kestrova
