/*
 * Creates the requested folder through make_dirs on the blocking runner, answering the path on
 * success or the error text on failure.
 */
#include "commands/fs_ops/fs_calls.h"
#include "commands/fs_ops/fs_ops_commands.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> create_dir(ArgReader& args, CommandEnv& env) {
  auto dirPath = args.text("dirPath");
  if (!args.ok()) co_return args.failure();
  if (auto error = co_await blocking_fs_call(env.runtime, [&dirPath] { return make_dirs(dirPath); })) {
    co_return Reply::failure("创建目录失败: " + *error);
  }
  co_return Reply::success(dirPath);
}

}  // namespace kestrova::commands
