#pragma once
// Stand-ins for the window's services where no window exists: tests and the
// benchmark drivers that run commands outside the studio.
#include <functional>
#include <string_view>

#include "command/event_sink.h"
#include "platform/ui_thread.h"

namespace kestrova {

/// Drops every event.
struct NullEvents : EventSink {
  void emit(std::string_view, const nlohmann::json&) override {}
};

/// Runs posted work at once on the posting thread; fine for everything but
/// the GTK panels, which need a real main loop.
struct InlineUi : UiThread {
  void post(std::function<void()> work) override { work(); }
};

}  // namespace kestrova
