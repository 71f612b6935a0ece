/*
 * Runs ffmpeg -version and answers with its version line. A process that cannot start gives the
 * not-found text; a run that does not succeed gives a fixed failure.
 */
#include "platform/subprocess.h"
#include "commands/ffmpeg/ffmpeg_commands.h"
#include "commands/ffmpeg/tools/tool_location.h"
#include "commands/ffmpeg/tools/tool_search.h"
#include "commands/ffmpeg/tools/version_line.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> check_ffmpeg(ArgReader& args, CommandEnv&) {
  if (!args.ok()) co_return args.failure();
  const std::vector<std::string> version_args{"-version"};
  const SubprocessRun run = co_await run_subprocess(ffmpeg_path(), version_args);
  if (run.start_error) co_return Reply::failure(ffmpeg_not_found_text());
  if (!run.success) co_return Reply::failure("FFmpeg 执行失败");
  co_return Reply::success(version_line(run.out));
}

}  // namespace kestrova::commands
