/*
 * Handles the command that lets the media server serve a path. It checks that the path exists,
 * then hands the media server both its rebuilt and its canonical form, and fails when no media
 * server is set.
 */
#include "commands/fs_ops/canonical_form.h"
#include "commands/fs_ops/fs_calls.h"
#include "commands/fs_ops/fs_ops_commands.h"
#include "platform/path_text.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> allow_media_path(ArgReader& args, CommandEnv& env) {
  auto path = args.text("path");
  if (!args.ok()) co_return args.failure();
  // A folder passes too; the media server serves only regular files.
  if (!stat_following(path)) co_return Reply::failure("文件不存在: " + path);
  // canonical_form expects a rebuilt path, so the path is rebuilt first.
  const std::string rebuilt = rebuilt_path(path);
  const std::string canonical = canonical_form(rebuilt);
  if (!env.media) co_return Reply::failure("放行媒体路径失败: media server unavailable");
  if (auto error = env.media->allow(rebuilt, canonical)) co_return Reply::failure("放行媒体路径失败: " + *error);
  co_return Reply::success(nullptr);
}

}  // namespace kestrova::commands
