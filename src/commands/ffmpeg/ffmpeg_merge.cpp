#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/subprocess.h"
#include "commands/ffmpeg/tools/clip_output.h"
#include "commands/ffmpeg/args/concat_list.h"
#include "commands/ffmpeg/ffmpeg_commands.h"
#include "commands/ffmpeg/args/local_path.h"
#include "commands/ffmpeg/tools/tool_location.h"
#include "text/utf8.h"

namespace kestrova::commands {
namespace {

/// Creates or replaces the file with `text`; the system's error number on failure.
int write_text_file(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  std::size_t done = 0;
  int error = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

boost::asio::awaitable<Reply> ffmpeg_merge(ArgReader& args, CommandEnv& env) {
  auto clipPaths = args.text_list("clipPaths");
  auto outputPath = args.text("outputPath");
  if (!args.ok()) co_return args.failure();

  if (clipPaths.empty()) co_return Reply::failure("没有可合并的片段");
  const auto list_path = concat_list_path(outputPath);
  if (!list_path) co_return Reply::failure("无法获取输出目录");
  // The list runs with -safe 0: a line break in a name would add directives of its own.
  for (const auto& path : clipPaths) {
    if (breaks_concat_line(path)) co_return Reply::failure("片段路径含有换行符或空字符，无法合并");
  }
  // ffmpeg skips a later clip it cannot open and still exits 0; the page would
  // then delete the clips of a shorter compilation it believes complete.
  for (const auto& path : clipPaths) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) co_return Reply::failure("片段文件不存在: " + path);
  }

  const std::string text = concat_list_text(clipPaths);
  const int write_error = co_await env.runtime.run_blocking([&] { return write_text_file(*list_path, text); });
  if (write_error) co_return Reply::failure("写入 concat list 失败: " + std::system_category().message(write_error));

  const std::string staging = staging_path(outputPath);
  auto ffmpeg_args = merge_args(*list_path);
  ffmpeg_args.push_back(local_path_arg(staging));
  const SubprocessRun run = co_await run_subprocess(ffmpeg_path(), ffmpeg_args);
  ::unlink(list_path->c_str());
  if (run.start_error || !run.success) co_await discard_staged(env.runtime, staging);
  if (run.start_error) co_return Reply::failure("FFmpeg 合并执行失败: " + *run.start_error);
  if (!run.success) co_return Reply::failure("FFmpeg 合并失败: " + lossy_utf8(run.err));
  // The page deletes the clips after a merge it believes done, so an empty
  // compilation must not count as one.
  if (auto problem = co_await publish_staged(env.runtime, staging, outputPath)) co_return Reply::failure(*problem);
  co_return Reply::success(outputPath);
}

}  // namespace kestrova::commands
