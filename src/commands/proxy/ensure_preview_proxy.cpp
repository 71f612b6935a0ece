/*
 * Answers ensure_preview_proxy with the path of a cached, smaller preview of a video. The file
 * name comes from cache_key, and a regular file already under that name is returned at once.
 * Otherwise the static ProxyJobs table runs one conversion per proxy path, and requests that
 * arrive together share it. convert starts ffmpeg writing to a temporary name and reports progress
 * from its output in a detached coroutine. It collects the error text, renames the file into place
 * only after a successful exit, and unlinks it on failure.
 */
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>

#include <filesystem>
#include <system_error>

#include "platform/line_reader.h"
#include "platform/subprocess.h"
#include "commands/ffmpeg/tools/tool_location.h"
#include "text/trim.h"
#include "commands/proxy/progress_line.h"
#include "commands/proxy/progress_reader.h"
#include "commands/proxy/proxy_args.h"
#include "commands/proxy/proxy_cache.h"
#include "commands/proxy/proxy_commands.h"
#include "commands/proxy/proxy_jobs.h"

namespace kestrova::commands {
namespace {
namespace fs = std::filesystem;

/// Converts `videoPath` into `work` and gives it the final name `proxy`.
boost::asio::awaitable<Reply> convert(const std::string& videoPath, double durationMs, const fs::path& proxy,
                                      const fs::path& work, CommandEnv& env) {
  // A job for the same proxy may have ended between the caller's look and now.
  if (std::error_code ec; fs::is_regular_file(proxy, ec)) co_return Reply::success(proxy.string());
  const auto executor = co_await boost::asio::this_coro::executor;
  auto started = start_subprocess(executor, ffmpeg_path(), proxy_args(videoPath, work.string()));
  if (!started) co_return Reply::failure("启动 ffmpeg 失败: " + started.error);
  Subprocess& tool = *started.value;
  boost::asio::co_spawn(executor,
                        report_progress(std::move(tool.out), videoPath, progress_scale(durationMs), env.events),
                        boost::asio::detached);
  // stderr is read to its end, up to kErrorTextCap, before the exit is awaited, while the detached
  // reader consumes stdout.
  const std::string error_text = co_await read_error_lines(tool.err, kErrorTextCap);

  const SubprocessExit exit = co_await tool.wait();
  if (exit.wait_error) co_return Reply::failure("等待 ffmpeg 失败: " + *exit.wait_error);
  if (!exit.success) {
    ::unlink(work.c_str());
    co_return Reply::failure("proxy 转码失败: " + std::string(trim_space(error_text)));
  }
  // The rename within the cache folder gives the finished file its final name in one step, so the
  // final name never points at a partial proxy.
  const std::error_code renamed = co_await env.runtime.run_blocking([&] {
    std::error_code ec;
    fs::rename(work, proxy, ec);
    return ec;
  });
  if (renamed) co_return Reply::failure("proxy 落位失败: " + renamed.message());
  co_return Reply::success(proxy.string());
}

}  // namespace

boost::asio::awaitable<Reply> ensure_preview_proxy(ArgReader& args, CommandEnv& env) {
  auto videoPath = args.text("videoPath");
  auto durationMs = args.number("durationMs");
  if (!args.ok()) co_return args.failure();

  if (!env.dirs) co_return Reply::failure("获取缓存目录失败: 无法确定用户主目录");
  const fs::path folder = env.dirs->cache / "proxies";
  const std::error_code made = co_await env.runtime.run_blocking([&folder] {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return ec;
  });
  if (made) co_return Reply::failure("创建 proxy 缓存目录失败: " + made.message());

  // cache_key fails with its own message for a source it cannot read, such as a missing file.
  const auto key = cache_key(videoPath);
  if (!key) co_return Reply::failure(key.error);
  const fs::path proxy = folder / (*key.value + ".mp4");
  const fs::path work = folder / (*key.value + ".tmp.mp4");
  // Only a finished conversion ever gets the final name.
  if (std::error_code ec; fs::is_regular_file(proxy, ec)) co_return Reply::success(proxy.string());

  // As a function-local static, this is one job table for every call in the process, keyed by the
  // proxy path.
  static ProxyJobs jobs;
  co_return co_await jobs.run(proxy.string(), [&]() { return convert(videoPath, durationMs, proxy, work, env); });
}

}  // namespace kestrova::commands
