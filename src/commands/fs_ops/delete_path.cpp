/*
 * Deletes whatever a path names: a whole folder when recursive is set, a folder only if it is
 * empty otherwise, and anything else as a file, each call running on the blocking runner. A path
 * that cannot be looked at succeeds without deleting anything.
 */
#include <sys/stat.h>

#include "commands/fs_ops/fs_calls.h"
#include "commands/fs_ops/fs_ops_commands.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> delete_path(ArgReader& args, CommandEnv& env) {
  auto path = args.text("path");
  auto recursive = args.boolean("recursive");
  if (!args.ok()) co_return args.failure();
  // What cannot be looked at counts as gone (a dangling link stays in place).
  const auto st = stat_following(path);
  if (!st) co_return Reply::success(nullptr);
  if (S_ISDIR(st->st_mode) && recursive) {
    if (auto error = co_await blocking_fs_call(env.runtime, [&path] { return remove_tree(path); })) {
      co_return Reply::failure("递归删除目录失败: " + *error);
    }
  } else if (S_ISDIR(st->st_mode)) {
    // Without recursive, a folder with content is not emptied; the removal error becomes the
    // reply.
    if (auto error = co_await blocking_fs_call(env.runtime, [&path] { return remove_empty_dir(path); })) {
      co_return Reply::failure("删除空目录失败: " + *error);
    }
  } else if (auto error = co_await blocking_fs_call(env.runtime, [&path] { return remove_file(path); })) {
    co_return Reply::failure("删除文件失败: " + *error);
  }
  co_return Reply::success(nullptr);
}

}  // namespace kestrova::commands
