/*
 * Drives PageLife through scripted sequences of events and checks the PageSteps returned after
 * each one. Each Case is a named list of events, each paired with the notice and page_gone it
 * should yield. apply turns an Event into committed or process_ended with the matching flag. Every
 * case starts from a fresh PageLife, so no state carries from one case to the next.
 */
#include "host/page_life.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova {
namespace {

// Studio and NoticePage are commits, with notice_page false and true; Ended and EndedByHost are
// process ends, with by_host false and true.
enum class Event { Studio, NoticePage, Ended, EndedByHost };

struct Step {
  Event event;
  PageSteps expected;
};

struct Case {
  std::string name;
  std::vector<Step> steps;
};

// Shorthands for the expected results: kGone stops the studio and shows nothing, kPageNotice shows
// the notice page with no studio to stop, and kNative is the window's own notice.
constexpr PageSteps kNothing{};
constexpr PageSteps kGone{Notice::None, true};
constexpr PageSteps kPageNoticeGone{Notice::Page, true};
constexpr PageSteps kPageNotice{Notice::Page, false};
constexpr PageSteps kNative{Notice::Native, false};

PageSteps apply(PageLife& life, Event event) {
  switch (event) {
    case Event::Studio: return life.committed(false);
    case Event::NoticePage: return life.committed(true);
    case Event::Ended: return life.process_ended(false);
    case Event::EndedByHost: return life.process_ended(true);
  }
  // This is reached only for a value outside the four enumerators, and it answers like kNothing.
  return {};
}

TEST(PageLife, WhichNoticeAndWhenThePageIsGone) {
  // For example, in the second case: Studio sets studio_showing_ and returns kNothing; Ended
  // reports it gone and, since noticed_ was false, returns Page and sets noticed_. NoticePage then
  // reports nothing, because no studio is showing, and the next Ended finds noticed_ set and
  // returns Native.
  const std::vector<Case> cases = {
      {"the studio's process ends: the notice page, and the studio is gone",
       {{Event::Studio, kNothing}, {Event::Ended, kPageNoticeGone}, {Event::NoticePage, kNothing}}},
      {"the notice page's own process ends: the window's notice, and nothing else to stop",
       {{Event::Studio, kNothing}, {Event::Ended, kPageNoticeGone}, {Event::NoticePage, kNothing},
        {Event::Ended, kNative}}},
      {"ended before the notice page committed: still the window's notice",
       {{Event::Studio, kNothing}, {Event::Ended, kPageNoticeGone}, {Event::Ended, kNative}}},
      {"a reload whose process always dies at once: the window's notice every time",
       {{Event::Studio, kNothing}, {Event::Ended, kPageNoticeGone}, {Event::Ended, kNative}, {Event::Ended, kNative},
        {Event::Ended, kNative}}},
      {"a reload that reaches the studio: the next end gets the notice page again",
       {{Event::Studio, kNothing}, {Event::Ended, kPageNoticeGone}, {Event::Ended, kNative},
        {Event::Studio, kNothing}, {Event::Ended, kPageNoticeGone}}},
      {"the notice page's link back to the studio",
       {{Event::Studio, kNothing}, {Event::Ended, kPageNoticeGone}, {Event::NoticePage, kNothing},
        {Event::Studio, kNothing}, {Event::Ended, kPageNoticeGone}}},
      {"the first process dies before the studio ever committed: the notice page, nothing to stop",
       {{Event::Ended, kPageNotice}, {Event::Ended, kNative}}},
      {"a studio page replaced by another in the same process is gone",
       {{Event::Studio, kNothing}, {Event::Studio, kGone}, {Event::Studio, kGone}, {Event::Ended, kPageNoticeGone}}},
      {"ended by the host: the studio is gone, nothing is shown, the next end still gets the notice page",
       {{Event::Studio, kNothing}, {Event::EndedByHost, kGone}, {Event::Ended, kPageNotice}, {Event::Ended, kNative}}},
  };
  for (const auto& c : cases) {
    PageLife life;
    // The failure text carries the case name and the event's index, so a failing step can be found
    // in the table.
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const PageSteps got = apply(life, c.steps[i].event);
      EXPECT_EQ(got.notice, c.steps[i].expected.notice) << c.name << ", event " << i;
      EXPECT_EQ(got.page_gone, c.steps[i].expected.page_gone) << c.name << ", event " << i;
    }
  }
}

}  // namespace
}  // namespace kestrova
