#include "commands/fs_ops/fs_calls.h"
#include "commands/fs_ops/fs_ops_commands.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> delete_file(ArgReader& args, CommandEnv& env) {
  auto filePath = args.text("filePath");
  if (!args.ok()) co_return args.failure();
  // An absent file counts as deleted.
  if (!stat_following(filePath)) co_return Reply::success(nullptr);
  // unlink refuses a folder, which is the answer wanted here.
  if (auto error = co_await blocking_fs_call(env.runtime, [&filePath] { return remove_file(filePath); })) {
    co_return Reply::failure("删除文件失败: " + *error);
  }
  co_return Reply::success(nullptr);
}

}  // namespace kestrova::commands
