/*
 * Resolves a command name and runs its handler as a detached coroutine on the runtime's executor.
 * The coroutine turns any result or exception into one Reply passed to the responder.
 */
#include "app/dispatcher.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include "app/command_table.h"

namespace kestrova {

bool dispatch_command(std::string_view name, nlohmann::json args, Responder respond, const CommandEnv& env,
                      CallerPage caller) {
  const CommandEntry* entry = find_command(name);
  // For an unknown name nothing is spawned and respond is never called, so the caller has to
  // answer the page itself.
  if (!entry) return false;
  // The copy carries the caller into the coroutine without changing the env that was passed in.
  CommandEnv own = env;
  own.caller = caller;
  boost::asio::co_spawn(
      env.runtime.executor(),
      [entry, args = std::move(args), respond = std::move(respond), env = std::move(own)]() mutable
      -> boost::asio::awaitable<void> {
        Reply reply;
        // An exception from reading the arguments or from the handler becomes a failure reply
        // instead of escaping the detached coroutine.
        try {
          ArgReader reader(entry->name, args);
          reply = co_await entry->handler(reader, env);
        } catch (const std::exception& e) {
          reply = Reply::failure(std::string("命令执行失败: ") + e.what());
        } catch (...) {
          reply = Reply::failure("命令执行失败: 未知错误");
        }
        respond(std::move(reply));
      },
      boost::asio::detached);
  // True means only that the command was scheduled. The reply arrives later, from the executor.
  return true;
}

}  // namespace kestrova
