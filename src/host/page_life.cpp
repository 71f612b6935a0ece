#include "host/page_life.h"

namespace kestrova {

PageSteps PageLife::committed(bool notice_page) {
  // A studio page replaced by another page (a reload in the same process)
  // is gone as surely as one whose process ended.
  PageSteps steps{Notice::None, studio_showing_};
  studio_showing_ = !notice_page;
  if (!notice_page) noticed_ = false;
  return steps;
}

PageSteps PageLife::process_ended(bool by_host) {
  PageSteps steps{Notice::None, studio_showing_};
  studio_showing_ = false;
  if (by_host) return steps;
  steps.notice = noticed_ ? Notice::Native : Notice::Page;
  noticed_ = true;
  return steps;
}

}  // namespace kestrova
