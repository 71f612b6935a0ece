#pragma once
#include "app/event_sink.h"
#include "app/media_allow_list.h"
#include "app/runtime.h"
#include "host/ui_thread.h"
#include "platform/app_dirs.h"

namespace kestrova {

/// What a command may use of the process: the runtime, the page's events,
/// the main thread, the application's folders (nothing when the user has
/// no home folder) and the web view's media allow list (nothing when no
/// media can be served).
struct CommandEnv {
  Runtime& runtime;
  EventSink& events;
  UiThread& ui;
  std::optional<AppDirs> dirs;
  MediaAllowList* media = nullptr;
};

}  // namespace kestrova
