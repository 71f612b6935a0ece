/*
 * Makes an ffmpeg clip appear under its final name only once it is whole. finish_ffmpeg_clip
 * appends a staging path as ffmpeg's output argument, runs the tool, and deletes the staged file
 * on any failure. On success, publish_staged checks the staged file with unusable_output and
 * renames it over the output path. Every file system call except the first stat goes through
 * runtime.run_blocking, and each error text returned becomes the Reply's failure message.
 */
#include "commands/ffmpeg/tools/clip_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/subprocess.h"
#include "commands/ffmpeg/args/local_path.h"
#include "commands/ffmpeg/tools/tool_location.h"
#include "text/utf8.h"

namespace kestrova::commands {

boost::asio::awaitable<std::optional<std::string>> unusable_output(Runtime& runtime, std::string output_path) {
  struct stat st {};
  // A missing file is reported from this first stat, made on the calling thread; the size is then
  // read again on the blocking runner.
  if (::stat(output_path.c_str(), &st) != 0) co_return "输出文件未生成";
  struct Meta {
    int error = 0;
    off_t size = 0;
  };
  const Meta meta = co_await runtime.run_blocking([&output_path] {
    struct stat again {};
    // errno is captured inside the lambda, right after the failing call, before anything else can
    // overwrite it.
    if (::stat(output_path.c_str(), &again) != 0) return Meta{errno, 0};
    return Meta{0, again.st_size};
  });
  if (meta.error) co_return "无法读取输出文件元数据: " + std::system_category().message(meta.error);
  if (meta.size == 0) co_return "输出文件为空（0 字节）";
  co_return std::nullopt;
}

std::string staging_path(const std::string& output_path) {
  const auto slash = output_path.rfind('/');
  // With no slash the whole string is the name, so the hidden name lands beside it in the working
  // folder: "clip.mp4" -> ".clip.partial.mp4".
  const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  const std::string name = output_path.substr(name_at);
  // ffmpeg reads the container from whatever follows the last dot, even in
  // a name that is nothing but ".mp4".
  const auto dot = name.rfind('.');
  // For "/x/.mp4" the dot is at 0, so the stem is empty and the extension is ".mp4", giving
  // "/x/..partial.mp4".
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  return output_path.substr(0, name_at) + "." + stem + ".partial" + extension;
}

boost::asio::awaitable<void> discard_staged(Runtime& runtime, std::string staging) {
  co_await runtime.run_blocking([&staging] { ::unlink(staging.c_str()); });
}

boost::asio::awaitable<std::optional<std::string>> publish_staged(Runtime& runtime, std::string staging,
                                                                  std::string output_path) {
  if (auto problem = co_await unusable_output(runtime, staging)) {
    co_await discard_staged(runtime, staging);
    co_return problem;
  }
  const int error = co_await runtime.run_blocking([&] {
    // rename replaces an existing file at output_path in one step; the staging file sits in the
    // same folder, so this is never a move across file systems.
    if (std::rename(staging.c_str(), output_path.c_str()) == 0) return 0;
    // The error is saved before unlink, which may change errno; the staged file is then removed so
    // a failed rename leaves nothing behind.
    const int e = errno;
    ::unlink(staging.c_str());
    return e;
  });
  if (error) co_return "无法保存输出文件: " + std::system_category().message(error);
  co_return std::nullopt;
}

boost::asio::awaitable<Reply> finish_ffmpeg_clip(Runtime& runtime, std::vector<std::string> args,
                                                 std::string output_path) {
  const std::string staging = staging_path(output_path);
  // The staging path goes last, where ffmpeg takes it as the output file.
  args.push_back(local_path_arg(staging));
  const SubprocessRun run = co_await run_subprocess(ffmpeg_path(), args);
  // Clean-up runs before either failure reply, because ffmpeg may have written part of the file
  // before failing.
  if (run.start_error || !run.success) co_await discard_staged(runtime, staging);
  if (run.start_error) co_return Reply::failure("FFmpeg 执行失败: " + *run.start_error);
  // ffmpeg's standard error is made valid UTF-8 before it goes into the reply text.
  if (!run.success) co_return Reply::failure("FFmpeg 剪辑失败: " + lossy_utf8(run.err));
  if (auto problem = co_await publish_staged(runtime, staging, output_path)) co_return Reply::failure(*problem);
  co_return Reply::success(output_path);
}

}  // namespace kestrova::commands
