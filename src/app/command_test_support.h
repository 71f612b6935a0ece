#pragma once
// Test-only: runs commands through the real dispatcher with a small runtime.
#include <future>

#include "app/dispatcher.h"
#include "command/testing/null_services.h"

namespace kestrova::testing_support {

/// A command environment whose services a test fills in as it needs them.
struct TestEnv {
  Runtime runtime{2, 2};
  NullEvents events;
  InlineUi ui;
  CommandEnv env{runtime, events, ui, std::nullopt};

  /// Calls a command by name and waits for its one answer.
  Reply call(std::string_view name, nlohmann::json args) {
    std::promise<Reply> answer;
    if (!dispatch_command(name, std::move(args), [&](Reply r) { answer.set_value(std::move(r)); }, env)) {
      return Reply::failure("not a command: " + std::string(name));
    }
    return answer.get_future().get();
  }
};

}  // namespace kestrova::testing_support
