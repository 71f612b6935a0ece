#pragma once

namespace kestrova {

/// What the window shows in place of a page whose web process ended.
enum class Notice {
  None,
  /// The built-in notice page (process_ended_page.h), shown by a new web process.
  Page,
  /// The window's own notice, drawn without a web process; its button alone
  /// starts the next one.
  Native,
};

/// What the window does after one event of its page's life.
struct PageSteps {
  Notice notice = Notice::None;
  /// The studio page that was showing is gone: what the host started for
  /// it (the phone receiver) is to stop.
  bool page_gone = false;
  bool operator==(const PageSteps&) const = default;
};

/// The life of the window's page, from the web view's events.
///
/// An ended web process gets the notice page only when a studio page has
/// committed since the last notice; any other end (the notice's own
/// process, or a reload's process dying before the studio committed) gets
/// the window's own notice and starts nothing. So a web process that can
/// never start costs one process per click of "重新加载", never a loop.
class PageLife {
 public:
  /// A main-frame page committed: the notice page, or else a studio page.
  PageSteps committed(bool notice_page);
  /// The web process ended; `by_host` when this process ended it on purpose
  /// and says nothing about it.
  PageSteps process_ended(bool by_host);

 private:
  /// A studio page committed and has not been reported gone.
  bool studio_showing_ = false;
  /// A notice was shown since the last studio page committed.
  bool noticed_ = false;
};

}  // namespace kestrova
