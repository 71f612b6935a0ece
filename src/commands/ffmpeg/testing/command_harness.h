#pragma once
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command/command_env.h"
#include "app/command_table.h"
#include "command/testing/null_services.h"

namespace kestrova::commands {

/// Keeps every event it is sent, from any thread.
class RecordingEvents : public EventSink {
 public:
  void emit(std::string_view event, const nlohmann::json& payload) override;
  std::vector<std::pair<std::string, nlohmann::json>> taken() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, nlohmann::json>> events_;
};

/// A real runtime and a command environment with recorded events, for
/// calling commands the way the dispatcher does.
class CommandHarness {
 public:
  explicit CommandHarness(std::optional<AppDirs> dirs = std::nullopt) : env{runtime, events, ui, std::move(dirs)} {}

  /// Runs `handler` as the command `name` with `args` and waits for its answer.
  Reply call(CommandHandler handler, std::string_view name, nlohmann::json args);

  /// Runs a coroutine on the runtime's workers and waits for its value.
  template <class T>
  T run(boost::asio::awaitable<T> task) {
    return boost::asio::co_spawn(runtime.executor(), std::move(task), boost::asio::use_future).get();
  }

  RecordingEvents events;  // declared first: outlives the runtime and any reader still running on it
  InlineUi ui;
  Runtime runtime{4, 2};
  CommandEnv env;
};

}  // namespace kestrova::commands
