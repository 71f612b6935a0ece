/*
 * Checks judge_navigation against a table covering the page origin with and without a path, a
 * lookalike host, a new window on the page origin, an uppercase scheme, mail and phone links, and
 * file, javascript and about URIs, which are refused whether or not a new window is asked for.
 */
#include "host/navigation_policy.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(NavigationPolicy, KeepsTheWindowOnThePage) {
  using V = NavigationVerdict;
  struct Case {
    std::string_view uri;
    bool new_window;
    V verdict;
  };
  const std::vector<Case> cases{
      {"kestrova://localhost/", false, V::Allow},
      {"kestrova://localhost/index.html", false, V::Allow},
      {"kestrova://localhost.evil/", false, V::Refuse},
      {"kestrova://localhost/", true, V::Refuse},
      {"https://example.com/", false, V::Refuse},
      {"https://example.com/", true, V::OpenWithSystem},
      {"HTTP://example.com/", true, V::OpenWithSystem},
      {"mailto:a@b.c", true, V::OpenWithSystem},
      {"tel:123", true, V::OpenWithSystem},
      {"file:///etc/passwd", false, V::Refuse},
      {"file:///home/u/clip.mp4", true, V::Refuse},
      {"javascript:alert(1)", true, V::Refuse},
      {"about:blank", false, V::Refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(judge_navigation(c.uri, c.new_window), c.verdict) << c.uri;
}

}  // namespace
}  // namespace kestrova
