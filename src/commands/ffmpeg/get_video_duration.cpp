/*
 * Answers a file's container duration in milliseconds. ffprobe prints the seconds as bare text,
 * which is trimmed, parsed as a decimal and multiplied by 1000.
 */
#include "platform/subprocess.h"
#include "commands/ffmpeg/ffmpeg_commands.h"
#include "text/number_text.h"
#include "commands/ffmpeg/probe/probe.h"
#include "commands/ffmpeg/args/probe_args.h"
#include "commands/ffmpeg/tools/tool_location.h"
#include "text/utf8.h"
#include "text/trim.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> get_video_duration(ArgReader& args, CommandEnv&) {
  auto videoPath = args.text("videoPath");
  if (!args.ok()) co_return args.failure();
  if (!source_exists(videoPath)) co_return Reply::failure("视频文件不存在: " + videoPath);
  const SubprocessRun run = co_await run_subprocess(ffprobe_path(), duration_args(videoPath));
  if (run.start_error) co_return Reply::failure("ffprobe 执行失败: " + *run.start_error);
  if (!run.success) co_return Reply::failure("ffprobe 错误: " + lossy_utf8(run.err));
  const std::string text = lossy_utf8(run.out);
  const std::string_view trimmed = trim_space(text);
  const auto seconds = parse_decimal(trimmed);
  // A container without a duration makes ffprobe print N/A, which fails to parse and is quoted
  // back in the failure.
  if (!seconds) co_return Reply::failure("无法解析视频时长: '" + std::string(trimmed) + "'");
  // For example, 2.5 seconds gives 2500.
  co_return Reply::success(*seconds * 1000);
}

}  // namespace kestrova::commands
