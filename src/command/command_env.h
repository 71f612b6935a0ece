#pragma once
#include "command/event_sink.h"
#include "command/media_allow_list.h"
#include "command/page_turns.h"
#include "runtime/runtime.h"
#include "platform/ui_thread.h"
#include "platform/app_dirs.h"
#include "platform/file_dialogs.h"
#include "platform/secret_store.h"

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
  /// The native file panels and the credential store. Start-up always sets
  /// them; a test sets the ones the commands it calls use.
  FileDialogs* dialogs = nullptr;
  SecretStore* secrets = nullptr;
  /// The page the call came from; each command runs with its own copy of
  /// the environment (dispatch_command), so this is the caller's.
  CallerPage caller;
};

}  // namespace kestrova
