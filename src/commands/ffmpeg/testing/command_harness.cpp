/*
 * RecordingEvents appends each emitted event under its mutex and hands out a copy of the list.
 * call builds a coroutine that captures the reader by reference; the reader stays alive because
 * run blocks on the future until the handler has answered.
 */
#include "commands/ffmpeg/testing/command_harness.h"

namespace kestrova::commands {

void RecordingEvents::emit(std::string_view event, const nlohmann::json& payload) {
  std::lock_guard lock(mutex_);
  events_.emplace_back(std::string(event), payload);
}

std::vector<std::pair<std::string, nlohmann::json>> RecordingEvents::taken() const {
  std::lock_guard lock(mutex_);
  return events_;
}

Reply CommandHarness::call(CommandHandler handler, std::string_view name, nlohmann::json args) {
  ArgReader reader(name, args);
  auto task = [&]() -> boost::asio::awaitable<Reply> { co_return co_await handler(reader, env); };
  return run(task());
}

}  // namespace kestrova::commands
