/*
 * Checks that the path exists, runs ffprobe on it as a coroutine and maps its JSON output into a
 * VideoMetadata record. Each earlier step can stop with a Chinese error text instead, so only a
 * started and successful run reaches the mapping.
 */
#include "commands/ffmpeg/probe/probe.h"

#include <sys/stat.h>

#include "platform/subprocess.h"
#include "commands/ffmpeg/args/probe_args.h"
#include "commands/ffmpeg/tools/tool_location.h"
#include "text/utf8.h"

namespace kestrova::commands {

bool source_exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

boost::asio::awaitable<Outcome<VideoMetadata>> probe_video(std::string video_path) {
  using Result = Outcome<VideoMetadata>;
  if (!source_exists(video_path)) co_return Result::fail("视频文件不存在: " + video_path);
  const SubprocessRun run = co_await run_subprocess(ffprobe_path(), probe_args(video_path));
  if (run.start_error) co_return Result::fail("ffprobe 执行失败: " + *run.start_error);
  if (!run.success) co_return Result::fail("ffprobe 错误: " + lossy_utf8(run.err));
  co_return map_probe_output(lossy_utf8(run.out));
}

}  // namespace kestrova::commands
