#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <boost/asio/compose.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <future>
#include <stdexcept>
#include <string>

namespace kestrova {
namespace {

using namespace std::chrono_literals;

/// An operation whose second step throws, as a library's read does when its
/// parser cannot store what it was sent: the exception leaves the handler, not
/// the coroutine that awaits it.
template <class Token>
auto async_wait_then_throw(asio::steady_timer& timer, Token&& token) {
  return asio::async_compose<Token, void()>(
      [&timer, waited = false](auto& self, boost::system::error_code = {}) mutable {
        if (waited) throw std::length_error("field value too large");
        waited = true;
        timer.expires_after(1ms);
        timer.async_wait(std::move(self));
      },
      token, timer);
}

struct Ended {
  std::promise<void>& promise;
  ~Ended() { promise.set_value(); }
};

/// Each event loop of the runtime, by the executor that reaches it.
struct Loop {
  const char* name;
  asio::any_io_executor (Runtime::*executor)();
};

class RuntimeLoops : public testing::TestWithParam<Loop> {};

TEST_P(RuntimeLoops, AHandlerThatThrowsEndsOnlyItsOwnWork) {
  Runtime runtime(1, 1);  // one thread per loop: it must survive to run what follows
  const asio::any_io_executor executor = (runtime.*GetParam().executor)();
  asio::steady_timer timer(executor);
  std::promise<void> ended;
  bool went_on = false;
  asio::co_spawn(
      executor,
      [&]() -> asio::awaitable<void> {
        Ended guard{ended};
        co_await async_wait_then_throw(timer, asio::use_awaitable);
        went_on = true;
      },
      asio::detached);
  asio::post(executor, [] { throw std::runtime_error("a plain handler"); });
  ASSERT_EQ(ended.get_future().wait_for(10s), std::future_status::ready) << "the failed work was never ended";
  EXPECT_FALSE(went_on);

  std::promise<void> later;
  asio::post(executor, [&] { later.set_value(); });
  EXPECT_EQ(later.get_future().wait_for(10s), std::future_status::ready);
}

INSTANTIATE_TEST_SUITE_P(Runtime, RuntimeLoops,
                         testing::Values(Loop{"Workers", &Runtime::executor}, Loop{"Network", &Runtime::network_executor},
                                         Loop{"Media", &Runtime::media_executor}),
                         [](const testing::TestParamInfo<Loop>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova
