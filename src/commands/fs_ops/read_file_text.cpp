/*
 * Answers read_file_text. A path that fails its lookup is reported as missing. Otherwise the file
 * is read as UTF-8 on the blocking pool, capped at kMarkFileLimit bytes, and every failure gets
 * the same prefix.
 */
#include "commands/fs_ops/fs_calls.h"
#include "commands/fs_ops/fs_ops_commands.h"
#include "platform/bounded_read.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> read_file_text(ArgReader& args, CommandEnv& env) {
  auto filePath = args.text("filePath");
  if (!args.ok()) co_return args.failure();
  if (!stat_following(filePath)) co_return Reply::failure("文件不存在: " + filePath);
  FileText file;
  try {
    file = co_await env.runtime.run_blocking([&filePath] { return read_utf8_file(filePath, kMarkFileLimit); });
  } catch (...) {
    file.error = std::string(kBackgroundTaskFailed);
  }
  if (file.error) co_return Reply::failure("读取文件失败: " + *file.error);
  co_return Reply::success(std::move(file.text));
}

}  // namespace kestrova::commands
