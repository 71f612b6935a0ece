#include "commands/proxy/proxy_jobs.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include <atomic>
#include <chrono>
#include <future>

#include "runtime/runtime.h"

namespace kestrova::commands {
namespace {

namespace asio = boost::asio;

/// A conversion that counts its starts and ends only when `release` is set.
struct Conversion {
  std::atomic<int> started = 0;
  std::atomic<bool> release = false;
  Reply reply;

  ProxyJobs::Make make() {
    return [this]() -> asio::awaitable<Reply> {
      ++started;
      asio::steady_timer tick(co_await asio::this_coro::executor);
      for (int i = 0; i < 2000 && !release; ++i) {  // bounded: 20 s at most
        tick.expires_after(std::chrono::milliseconds(10));
        co_await tick.async_wait(asio::use_awaitable);
      }
      co_return reply;
    };
  }
};

TEST(ProxyJobs, ARequestForAProxyInTheMakingJoinsTheRunningJob) {
  Runtime runtime{4, 1};
  ProxyJobs jobs;
  Conversion same{.reply = Reply::success("/cache/a.mp4")};
  Conversion other{.reply = Reply::failure("proxy 转码失败: broken")};
  const auto request = [&](const std::string& path, Conversion& conversion) {
    return asio::co_spawn(runtime.executor(), jobs.run(path, conversion.make()), asio::use_future);
  };

  std::vector<std::future<Reply>> replies;
  replies.push_back(request("/cache/a.mp4", same));
  while (same.started == 0) std::this_thread::yield();
  replies.push_back(request("/cache/a.mp4", same));
  replies.push_back(request("/cache/a.mp4", same));
  // Both have joined before the job may end; else one could start a job of its own.
  while (jobs.waiting("/cache/a.mp4") < 2) std::this_thread::yield();
  auto unrelated = request("/cache/b.mp4", other);
  other.release = true;
  EXPECT_EQ(unrelated.get().error, "proxy 转码失败: broken");  // another proxy neither waits nor joins
  same.release = true;
  for (auto& reply : replies) EXPECT_EQ(reply.get().value, "/cache/a.mp4");
  EXPECT_EQ(same.started, 1);
  EXPECT_EQ(other.started, 1);

  // Once the job has ended, the next request starts a new one.
  same.release = false;
  auto later = request("/cache/a.mp4", same);
  same.release = true;
  EXPECT_EQ(later.get().value, "/cache/a.mp4");
  EXPECT_EQ(same.started, 2);
}

}  // namespace
}  // namespace kestrova::commands
