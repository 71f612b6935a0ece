#include "commands/fs_ops/fs_calls.h"
#include "commands/fs_ops/fs_ops_commands.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> path_exists(ArgReader& args, CommandEnv& env) {
  auto path = args.text("path");
  if (!args.ok()) co_return args.failure();
  // Every failure, a failed background task included, simply means "no".
  bool exists = false;
  try {
    exists = co_await env.runtime.run_blocking([&path] { return stat_following(path).has_value(); });
  } catch (...) {
  }
  co_return Reply::success(exists);
}

}  // namespace kestrova::commands
