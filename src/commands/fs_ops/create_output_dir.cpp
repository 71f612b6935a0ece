#include "commands/fs_ops/fs_calls.h"
#include "commands/fs_ops/fs_ops_commands.h"
#include "platform/path_text.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> create_output_dir(ArgReader& args, CommandEnv& env) {
  auto videoPath = args.text("videoPath");
  if (!args.ok()) co_return args.failure();
  const PathTail tail = split_path_tail(videoPath);
  if (!tail.parent) co_return Reply::failure("无法获取视频所在目录");
  if (!tail.name) co_return Reply::failure("无法获取视频文件名");
  // A bare file name has an empty parent: the folder lands in the working
  // folder. The page always sends absolute paths.
  std::string folder = join_path(*tail.parent, file_stem(*tail.name) + "_clips");
  if (auto error = co_await blocking_fs_call(env.runtime, [&folder] { return make_dirs(folder); })) {
    co_return Reply::failure("创建输出目录失败: " + *error);
  }
  co_return Reply::success(folder);
}

}  // namespace kestrova::commands
