#include "commands/receiver/http2/wakeup.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace kestrova::receiver {
namespace {

namespace asio = boost::asio;

/// Owns a wakeup and waits on it from a coroutine that keeps it alive, as a
/// connection's loops do.
struct Owner : std::enable_shared_from_this<Owner> {
  explicit Owner(asio::io_context& io) : news(io.get_executor()) {}
  asio::awaitable<void> wait_for_news() {
    const auto self = shared_from_this();
    news_came = co_await news.wait();
  }
  Wakeup news;
  std::optional<bool> news_came;
};

/// Runs what is ready; a wait without a deadline is no work of the
/// context's, so it may have stopped for want of any.
void run_ready(asio::io_context& io) {
  io.restart();
  io.poll();
}

TEST(Wakeup, NewsResumesTheWaitAndNewsWithoutAWaiterIsKept) {
  asio::io_context io;
  auto owner = std::make_shared<Owner>(io);
  owner->news.notify();  // before anybody waits
  asio::co_spawn(io, owner->wait_for_news(), asio::detached);
  run_ready(io);
  EXPECT_EQ(owner->news_came, true);

  owner->news_came.reset();
  asio::co_spawn(io, owner->wait_for_news(), asio::detached);
  run_ready(io);
  EXPECT_FALSE(owner->news_came);
  owner->news.notify();
  run_ready(io);
  EXPECT_EQ(owner->news_came, true);
}

TEST(Wakeup, AWaitStillParkedWhenItsContextEndsIsFreedWithWhatItKeepsAlive) {
  std::weak_ptr<Owner> left;
  {
    asio::io_context io;
    auto owner = std::make_shared<Owner>(io);
    left = owner;
    asio::co_spawn(io, owner->wait_for_news(), asio::detached);
    run_ready(io);
    owner.reset();
    ASSERT_FALSE(left.expired());  // only the parked wait holds it now
  }
  EXPECT_TRUE(left.expired());
}

}  // namespace
}  // namespace kestrova::receiver
