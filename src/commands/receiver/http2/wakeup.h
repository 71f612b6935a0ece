#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <utility>

namespace kestrova::receiver {

/// Lets one coroutine wait until another one on the same strand has news.
/// News that comes while nobody waits is kept for the next wait, so it cannot
/// slip between a check and the wait that follows it.
class Wakeup {
 public:
  explicit Wakeup(const boost::asio::any_io_executor& executor) : timer_(executor) {}

  /// True on news, false when `timeout` passed without any.
  boost::asio::awaitable<bool> wait(std::chrono::milliseconds timeout = std::chrono::milliseconds::zero()) {
    if (std::exchange(news_, false)) co_return true;
    if (timeout == std::chrono::milliseconds::zero()) {
      timer_.expires_at(std::chrono::steady_clock::time_point::max());
    } else {
      timer_.expires_after(timeout);
    }
    co_await timer_.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
    co_return std::exchange(news_, false);
  }

  void notify() {
    news_ = true;
    timer_.cancel();
  }

 private:
  boost::asio::steady_timer timer_;
  bool news_ = false;
};

}  // namespace kestrova::receiver
