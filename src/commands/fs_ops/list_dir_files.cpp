/*
 * Answers list_dir_files. The path must be a folder with links followed; the listing then runs on
 * the blocking pool, and its entries are sorted by path before the reply.
 */
#include <sys/stat.h>

#include "commands/fs_ops/dir_entry_info.h"
#include "commands/fs_ops/fs_calls.h"
#include "commands/fs_ops/fs_ops_commands.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> list_dir_files(ArgReader& args, CommandEnv& env) {
  auto dirPath = args.text("dirPath");
  if (!args.ok()) co_return args.failure();
  const auto st = stat_following(dirPath);
  if (!st || !S_ISDIR(st->st_mode)) co_return Reply::failure("不是目录: " + dirPath);
  DirListing listing;
  try {
    listing = co_await env.runtime.run_blocking([&dirPath] { return list_files_one_level(dirPath); });
  } catch (...) {
    co_return Reply::failure("读取目录失败: " + std::string(kBackgroundTaskFailed));
  }
  if (listing.error) co_return Reply::failure(*listing.error);
  // readdir returns entries in no fixed order, and sorting gives the page a stable one.
  sort_by_path(listing.entries);
  co_return Reply::success(listing.entries);
}

}  // namespace kestrova::commands
