/*
 * Checks that the notice page's URI and its one link both pass judge_navigation, and that the link
 * leads back to the page root. It also checks that each cause's page carries the reload label and
 * the lost-work text, and no script.
 */
#include "host/process_ended_page.h"

#include <gtest/gtest.h>

#include "host/navigation_policy.h"

namespace kestrova {
namespace {

// Returns the value of the first href attribute, or an empty string when there is none. With no
// closing quote, substr runs to the end of the text.
std::string link_target(const std::string& html) {
  const std::string open = "href=\"";
  const auto from = html.find(open);
  if (from == std::string::npos) return {};
  const auto to = html.find('"', from + open.size());
  return html.substr(from + open.size(), to - from - open.size());
}

TEST(ProcessEndedPage, GetsPastTheNavigationLockAndLeadsBackToThePage) {
  // Refused, the window would stay blank; a refused link would leave it there.
  EXPECT_EQ(judge_navigation(process_ended_uri(), false), NavigationVerdict::Allow);
  // Both causes are checked, because each builds its own string.
  for (ProcessEnd why : {ProcessEnd::Crashed, ProcessEnd::OutOfMemory}) {
    const std::string html = process_ended_page(why);
    EXPECT_EQ(link_target(html), "kestrova://localhost/");
    EXPECT_EQ(judge_navigation(link_target(html), false), NavigationVerdict::Allow);
    EXPECT_NE(html.find(">重新加载</a>"), std::string::npos);
    EXPECT_NE(html.find("未保存的工作"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos);
  }
  EXPECT_NE(process_ended_page(ProcessEnd::Crashed).find("页面进程意外退出"), std::string::npos);
  EXPECT_NE(process_ended_page(ProcessEnd::OutOfMemory).find("内存"), std::string::npos);
}

}  // namespace
}  // namespace kestrova
