#include <sys/stat.h>

#include <boost/asio/this_coro.hpp>

#include "commands/shell/shell_commands.h"
#include "platform/os_error.h"
#include "platform/subprocess.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> open_in_file_manager(ArgReader& args, CommandEnv&) {
  auto dirPath = args.text("dirPath");
  if (!args.ok()) co_return args.failure();

  // Only absolute paths: a relative one would be read against the studio's own
  // working folder, and no absolute path can pass for an option of xdg-open.
  struct stat info{};
  if (!dirPath.starts_with('/') || ::stat(dirPath.c_str(), &info) != 0) {
    co_return Reply::failure("目录不存在: " + dirPath);
  }
  const auto executor = co_await boost::asio::this_coro::executor;
  if (const int error = start_detached(executor, "xdg-open", {dirPath})) {
    co_return Reply::failure("打开文件管理器失败: " + os_error_text(error));
  }
  co_return Reply::success();
}

}  // namespace kestrova::commands
