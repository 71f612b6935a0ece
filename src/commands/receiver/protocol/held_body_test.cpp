// JSON bodies are held whole in memory before any token is checked: what
// they may hold, and for how long.

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

#include <numeric>

#include "commands/receiver/protocol/body_memory.h"
#include "commands/receiver/testing/http1_client.h"
#include "commands/receiver/testing/http2_client.h"
#include "commands/receiver/testing/receiver_harness.h"
#include "commands/receiver/testing/requests.h"

namespace kestrova::receiver::testing_support {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

/// Holds of the same memory, taken in turn on one io_context.
class Holds {
 public:
  explicit Holds(std::size_t per_connection, std::size_t total)
      : memory_(std::make_shared<BodyMemory>(per_connection, total, 30s)) {}

  BodyMemory::Share& share(std::size_t connection) {
    while (shares_.size() <= connection) shares_.push_back(std::make_unique<BodyMemory::Share>(memory_));
    return *shares_[connection];
  }
  /// Starts taking `size` on `connection`; the result shows once it is known.
  std::shared_ptr<std::optional<bool>> take(std::size_t connection, std::size_t size,
                                            std::chrono::milliseconds wait = 10s) {
    auto hold = std::make_shared<BodyMemory::Hold>(share(connection));
    auto result = std::make_shared<std::optional<bool>>();
    holds_.push_back(hold);
    asio::co_spawn(
        io_,
        [hold, result, size, wait]() -> asio::awaitable<void> {
          *result = co_await hold->take(size, std::chrono::steady_clock::now() + wait);
        },
        asio::detached);
    settle();
    return result;
  }
  void give_back(std::size_t index) {
    holds_.at(index).reset();
    settle();
  }
  void run_for(std::chrono::milliseconds time) { io_.run_for(time); }
  std::size_t in_use() const { return memory_->in_use(); }

 private:
  void settle() {
    io_.restart();
    io_.poll();
  }

  asio::io_context io_;
  std::shared_ptr<BodyMemory> memory_;
  std::vector<std::unique_ptr<BodyMemory::Share>> shares_;
  std::vector<std::shared_ptr<BodyMemory::Hold>> holds_;
};

TEST(BodyMemory, HoldsWaitForRoomInTheirConnectionAndInAll) {
  Holds h(200, 300);
  const auto a = h.take(0, 150);
  const auto same_connection = h.take(0, 100);  // 250 > 200 on connection 0
  const auto other = h.take(1, 100);
  const auto beyond_all = h.take(1, 100);  // 350 > 300 in all
  EXPECT_EQ(*a, true);
  EXPECT_EQ(*same_connection, std::nullopt);
  EXPECT_EQ(*other, true);
  EXPECT_EQ(*beyond_all, std::nullopt);
  EXPECT_EQ(h.in_use(), 250u);

  h.give_back(0);  // both waiters fit now
  EXPECT_EQ(*same_connection, true);
  EXPECT_EQ(*beyond_all, true);
  EXPECT_EQ(h.in_use(), 300u);
}

TEST(BodyMemory, WaitEndsAtItsDeadlineHoldingNothing) {
  Holds h(100, 100);
  const auto a = h.take(0, 100);
  const auto late = h.take(1, 1, 50ms);
  h.run_for(500ms);
  EXPECT_EQ(*late, false);
  EXPECT_EQ(h.in_use(), 100u);
  h.give_back(0);
  EXPECT_EQ(h.in_use(), 0u);
}

/// A manifest body of `size` bytes that parses, so a whole one is answered
/// by the token check.
std::string padded_manifest(std::size_t size) {
  std::string body = R"({"files":[]})";
  body.resize(size, ' ');
  return body;
}

ConnectionLimits small_share() {
  ConnectionLimits limits;
  limits.held_bodies_per_connection = 256 * 1024;
  return limits;
}

TEST(HeldBodies, TokenlessHttp2BodiesGetNoCreditBeyondTheShareUntilRoomIsFree) {
  ReceiverHarness h(small_share());
  h.start();
  Http2Client client(h.port());
  // Settings are through both ways, so new streams start with the small window.
  ASSERT_EQ(client.exchange(client.submit(complete())).status, 401u);

  constexpr std::size_t kStreams = 16;
  constexpr std::size_t kBody = 120 * 1024;  // two fit in the connection's share
  std::vector<std::int32_t> streams;
  for (std::size_t i = 0; i < kStreams; ++i) {
    streams.push_back(client.submit(manifest(padded_manifest(kBody), {{"Content-Type", "application/json"}}), kBody - 1));
  }
  client.run_for(1s);
  const auto sent = [&] {
    return std::accumulate(streams.begin(), streams.end(), std::size_t{0},
                           [&](std::size_t total, std::int32_t s) { return total + client.stream(s).body_sent; });
  };
  const std::size_t window = ConnectionLimits{}.http2_initial_stream_window;
  EXPECT_LE(sent(), 2 * (kBody + 1) + (kStreams - 2) * window);

  // Back-pressure, not a refusal: as bodies end, the waiting ones get room.
  for (const auto s : streams) client.send_more(s);
  ASSERT_TRUE(client.run_until([&] {
    return std::all_of(streams.begin(), streams.end(), [&](auto s) { return client.stream(s).closed; });
  }));
  for (const auto s : streams) EXPECT_EQ(client.stream(s).response.status, 401u);
}

ConnectionLimits short_arrival() {
  ConnectionLimits limits;
  limits.held_body_time = 500ms;
  limits.body_idle_timeout = 300ms;
  return limits;
}

/// Bytes that keep coming, each well within the idle wait, for up to 5 s.
constexpr int kTrickleBytes = 50;
constexpr auto kTricklePause = 100ms;

TEST(HeldBodies, TrickledHttp2BodyEndsLikeAStalledOne) {
  ReceiverHarness h(short_arrival());
  h.start();
  Http2Client client(h.port());
  const auto stream = client.submit(with_token(manifest(padded_manifest(1000)), h.token()), 0);
  std::size_t limit = 0;
  while (!client.stream(stream).closed && limit < kTrickleBytes) {
    client.send_more(stream, ++limit);
    client.run_for(kTricklePause);
  }
  ASSERT_TRUE(client.stream(stream).closed);
  EXPECT_EQ(client.stream(stream).response.status, 400u);
  EXPECT_EQ(client.stream(stream).response.body, "Failed to buffer the request body: the body stalled");
}

TEST(HeldBodies, TrickledHttp1BodyEndsLikeAStalledOne) {
  ReceiverHarness h(short_arrival());
  h.start();
  Http1Client client(h.port());
  const std::string request = http1_request_bytes(with_token(manifest(padded_manifest(1000)), h.token()));
  const std::size_t head = request.size() - 1000;
  client.send(std::string_view(request).substr(0, head));
  bool closed = false;
  for (int trickled = 0; !closed && trickled < kTrickleBytes; ++trickled) {
    client.send(std::string_view(request).substr(head + trickled, 1));
    closed = client.closed_within(kTricklePause);
  }
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace kestrova::receiver::testing_support
