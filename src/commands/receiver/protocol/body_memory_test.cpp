// JSON bodies are held whole in memory before any token is checked: what
// they may hold, and for how long.

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

#include <future>
#include <numeric>

#include "commands/receiver/protocol/body_memory.h"
#include "commands/receiver/protocol/json_body.h"
#include "commands/receiver/testing/http1_client.h"
#include "commands/receiver/testing/http2_client.h"
#include "commands/receiver/testing/receiver_harness.h"
#include "commands/receiver/testing/requests.h"

namespace kestrova::receiver::testing_support {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;

/// Holds of the same memory, taken in turn on one io_context; the budget
/// before the token is the same unless given.
class Holds {
 public:
  explicit Holds(std::size_t per_connection, std::size_t total, std::size_t before_token_total = 0,
                 std::size_t own_room = 0)
      : memory_(std::make_shared<BodyMemory>(
            BodyMemory::Budget{per_connection, total, 30s},
            BodyMemory::Budget{per_connection, before_token_total ? before_token_total : total, 30s}, own_room)) {}

  BodyMemory::Share& share(std::size_t connection) {
    while (shares_.size() <= connection) shares_.push_back(std::make_unique<BodyMemory::Share>(memory_));
    return *shares_[connection];
  }
  /// Starts taking `size` on `connection`; the result shows once it is known.
  std::shared_ptr<std::optional<bool>> take(std::size_t connection, std::size_t size,
                                            std::chrono::milliseconds wait = 10s, bool token_shown = true) {
    auto hold = std::make_shared<BodyMemory::Hold>(share(connection));
    auto result = std::make_shared<std::optional<bool>>();
    holds_.push_back(hold);
    asio::co_spawn(
        io_,
        [hold, result, size, wait, token_shown]() -> asio::awaitable<void> {
          *result = co_await hold->take(size, token_shown, std::chrono::steady_clock::now() + wait);
        },
        asio::detached);
    settle();
    return result;
  }
  /// A new hold that takes `size` from `connection`'s own room; its index
  /// among the holds when it did.
  std::optional<std::size_t> take_own(std::size_t connection, std::size_t size) {
    auto hold = std::make_shared<BodyMemory::Hold>(share(connection));
    if (!hold->take_own(size)) return std::nullopt;
    holds_.push_back(hold);
    return holds_.size() - 1;
  }
  /// Starts widening hold `index` to `size` in all.
  std::shared_ptr<std::optional<bool>> grow(std::size_t index, std::size_t size, std::chrono::milliseconds wait = 10s) {
    auto hold = holds_.at(index);
    auto result = std::make_shared<std::optional<bool>>();
    asio::co_spawn(
        io_,
        [hold, result, size, wait]() -> asio::awaitable<void> {
          *result = co_await hold->take(size, false, std::chrono::steady_clock::now() + wait);
        },
        asio::detached);
    settle();
    return result;
  }
  void give_back(std::size_t index) {
    holds_.at(index).reset();
    settle();
  }
  void close(std::size_t connection) {
    share(connection).close();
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

TEST(BodyMemory, AClosedShareEndsItsWaitsAndTakesNothingMore) {
  Holds h(100, 100);
  const auto a = h.take(0, 100);
  const auto waiting = h.take(1, 50);
  EXPECT_EQ(*waiting, std::nullopt);
  h.close(1);  // its connection ended: the request need not wait out its time
  EXPECT_EQ(*waiting, false);
  h.give_back(0);
  EXPECT_EQ(*h.take(1, 1), false);
  EXPECT_EQ(*h.take(0, 1), true);
}

TEST(BodyMemory, BeforeTheTokenBodiesHaveTheirOwnTotalAndAConnectionItsOwnRoom) {
  Holds h(200, 200, 100, 10);
  const auto without = h.take(0, 100, 10s, false);
  const auto more_without = h.take(1, 50, 10s, false);  // beyond the total before the token
  const auto small_without = h.take(2, 10, 10s, false);  // within a connection's own room
  const auto with = h.take(3, 200);  // the other budget is untouched
  EXPECT_EQ(*without, true);
  EXPECT_EQ(*more_without, std::nullopt);
  EXPECT_EQ(*small_without, true);
  EXPECT_EQ(*with, true);
}

TEST(BodyMemory, AHoldStartedInTheOwnRoomWaitsOnlyForTheRestAndKeepsWhatItHad) {
  Holds h(200, 200, 100, 10);
  const auto budget = h.take(0, 100, 10s, false);  // all of the budget before the token
  ASSERT_EQ(*budget, true);
  const auto own = h.take_own(1, 10);
  ASSERT_TRUE(own);  // never waits on the budget
  EXPECT_FALSE(h.take_own(1, 1));  // the connection's own room is used up
  EXPECT_EQ(h.in_use(), 110u);

  const auto late = h.grow(*own, 30, 50ms);
  h.run_for(500ms);
  EXPECT_EQ(*late, false);
  EXPECT_EQ(h.in_use(), 110u);  // still holds its own room, and only that

  const auto rest = h.grow(*own, 60);
  EXPECT_EQ(*rest, std::nullopt);
  h.give_back(0);
  EXPECT_EQ(*rest, true);
  EXPECT_EQ(h.in_use(), 60u);  // the own room counts towards the 60
  h.give_back(*own);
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

/// Starts a manifest of `length` bytes without the token and holds its body
/// back; returns once its room is set aside (the receiver asked for it).
void hold_manifest(Http1Client& client, std::size_t length) {
  client.send("POST /v1/manifest HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
              "Expect: 100-continue\r\nContent-Length: " +
              std::to_string(length) + "\r\n\r\n");
  ASSERT_EQ(client.read().status, 100u);
}

TEST(HeldBodies, BodiesWithoutTheTokenLeaveTheRoomOfBodiesWithIt) {
  ConnectionLimits limits;
  limits.held_bodies_total = kMiB;
  limits.held_bodies_before_token_total = kMiB;
  // Nobody's body stalls: the phone's gets room at once or waits for good.
  limits.body_idle_timeout = 10min;
  limits.held_body_time = 10min;
  limits.held_body_time_before_token = 10min;
  ReceiverHarness h(limits);
  h.start();
  std::vector<std::unique_ptr<Http1Client>> held;
  for (int i = 0; i < 3; ++i) {
    held.push_back(std::make_unique<Http1Client>(h.port()));
    hold_manifest(*held.back(), 300 * 1024);
  }
  // More than is left of a budget both kinds would share.
  // Over HTTP/2, whose client gives up on a silent receiver.
  const auto phone = Http2Transport().exchange(h.port(), with_token(manifest(padded_manifest(300 * 1024)), h.token()));
  EXPECT_EQ(phone.status, 200u) << phone.body;
}

TEST(HeldBodies, TheSessionFindsRoomWhenBodiesWithoutTheTokenTookAll) {
  ConnectionLimits limits;
  limits.held_bodies_total = kMiB;
  limits.held_bodies_before_token_total = kMiB;
  // Nobody's body stalls: the phone's gets room at once or waits for good.
  limits.body_idle_timeout = 10min;
  limits.held_body_time = 10min;
  limits.held_body_time_before_token = 10min;
  ReceiverHarness h(limits);
  h.start();
  std::vector<std::unique_ptr<Http1Client>> held;
  for (int i = 0; i < 2; ++i) {
    held.push_back(std::make_unique<Http1Client>(h.port()));
    hold_manifest(*held.back(), kMiB / 2 - 1);  // with its extra byte, half the budget
  }
  const auto phone = Http2Transport().exchange(h.port(), with_token(session(R"({"token":"{token}"})"), h.token()));
  EXPECT_EQ(phone.status, 200u) << phone.body;
}

TEST(HeldBodies, ABodyBeforeTheTokenMustArriveSooner) {
  ConnectionLimits limits;
  limits.held_body_time = 10min;
  limits.held_body_time_before_token = 300ms;
  ReceiverHarness h(limits);
  h.start();
  Http1Client without(h.port());
  without.send("POST /v1/session HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 10\r\n\r\n");
  EXPECT_TRUE(without.closed_within(5s));

  Http1Client phone(h.port());
  const std::string request = http1_request_bytes(with_token(manifest(padded_manifest(100)), h.token()));
  phone.send(std::string_view(request).substr(0, request.size() - 100));
  EXPECT_FALSE(phone.closed_within(1s));
}

TEST(HeldBodies, AnHttp2ConnectionWithoutTheTokenHoldsItsStartingWindowWhateverItsStreams) {
  ConnectionLimits limits;
  // No room for a body of unknown length: every session below waits, holding
  // what it was let send.
  limits.held_bodies_per_connection = 64 * 1024;
  limits.held_body_time = 10min;
  limits.held_body_time_before_token = 10min;
  ReceiverHarness h(limits);
  h.start();
  WireRequest unsized = session(std::string(64 * 1024, ' '));
  unsized.piece = 16 * 1024;
  // What the streams sent once `expected` bytes went out (or the connection
  // fell silent), and a second more for any the receiver should not have let through.
  const auto sent_on = [&](Http2Client& client, int streams, std::size_t expected) {
    std::vector<std::int32_t> ids;
    for (int i = 0; i < streams; ++i) ids.push_back(client.submit(unsized));
    const auto sent = [&] {
      std::size_t total = 0;
      for (const auto id : ids) total += client.stream(id).body_sent;
      return total;
    };
    client.run_until([&] { return sent() >= expected; });
    client.run_for(1s);
    return sent();
  };

  Http2Client without(h.port());
  // The protocol's starting window of a connection, which may take a slow machine a while to send.
  EXPECT_LE(sent_on(without, 100, 65535), 65535u);

  // Once the token is shown, streams get their windows as before.
  Http2Client phone(h.port());
  ASSERT_EQ(phone.exchange(phone.submit(with_token(complete(), h.token()))).status, 200u);
  const std::size_t windows = 8 * std::size_t{ConnectionLimits{}.http2_initial_stream_window};
  EXPECT_EQ(sent_on(phone, 8, windows), windows);
}

/// The phone waits this long for an answer, generously.
constexpr auto kAnswerWait = 30s;

/// Held bodies keep their room twice as long as the phone waits, so none
/// comes free meanwhile, and a phone that gets no room still ends.
ConnectionLimits held_long() {
  ConnectionLimits limits;
  limits.body_idle_timeout = 10min;
  limits.held_body_time = 10min;
  limits.held_body_time_before_token = 2 * kAnswerWait;
  return limits;
}

/// Connections without the token from three addresses, whose manifests,
/// announced just below the limit and never sent, hold all of the budget
/// before the token.
std::vector<std::unique_ptr<Http1Client>> hold_budget_before_token(std::uint16_t port) {
  std::vector<std::unique_ptr<Http1Client>> held;
  const std::size_t bodies = ConnectionLimits{}.held_bodies_before_token_total / kJsonBodyLimit;
  for (std::size_t i = 0; i < bodies; ++i) {
    held.push_back(std::make_unique<Http1Client>(port, asio::ip::make_address_v4("127.0.0." + std::to_string(2 + i % 3))));
    hold_manifest(*held.back(), kJsonBodyLimit - 1);
  }
  return held;
}

/// The phone's request, sent from a thread of its own so that the test can
/// act while it waits.
class PhoneExchange {
 public:
  PhoneExchange(std::uint16_t port, bool http2, WireRequest request)
      : answer_(std::async(std::launch::async, [port, http2, request] {
          return http2 ? Http2Transport().exchange(port, request) : Http1Transport().exchange(port, request);
        })) {}
  bool answered_within(std::chrono::milliseconds time) {
    return answer_.wait_for(time) == std::future_status::ready;
  }
  /// The answer, or status 0 when none came within `kAnswerWait`.
  WireResponse answer() {
    const bool in_time = answered_within(kAnswerWait);
    WireResponse got = answer_.get();
    return in_time ? got : WireResponse{};
  }

 private:
  std::future<WireResponse> answer_;
};

struct SessionCase {
  std::string name;
  bool http2;
  std::size_t piece;  ///< 0: sent with its length; else in pieces without one (HTTP/1.1: chunked)
};

void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.name; }

class SessionBesideHeldBodies : public testing::TestWithParam<SessionCase> {};

TEST_P(SessionBesideHeldBodies, IsAnsweredHoweverItsBodyIsFramed) {
  ReceiverHarness h(held_long());
  h.start();
  const auto held = hold_budget_before_token(h.port());
  WireRequest session_request = with_token(session(R"({"token":"{token}"})"), h.token());
  session_request.piece = GetParam().piece;
  const WireResponse answer = PhoneExchange(h.port(), GetParam().http2, session_request).answer();
  EXPECT_EQ(answer.status, 200u) << answer.body;
}

INSTANTIATE_TEST_SUITE_P(Framings, SessionBesideHeldBodies,
                         testing::Values(SessionCase{"Http1WithLength", false, 0},
                                         SessionCase{"Http1Chunked", false, 7},
                                         SessionCase{"Http2WithLength", true, 0},
                                         SessionCase{"Http2WithoutLength", true, 7}),
                         [](const auto& info) { return info.param.name; });

TEST(HeldBodies, ABodyWithoutALengthBeyondTheConnectionsOwnRoomWaitsForTheBudget) {
  for (const bool http2 : {false, true}) {
    SCOPED_TRACE(http2 ? "h2c" : "HTTP/1.1");
    ReceiverHarness h(held_long());
    h.start();
    auto held = hold_budget_before_token(h.port());
    std::string body = R"({"token":"{token}"})";
    body.resize(40 * 1024, ' ');
    WireRequest session_request = with_token(session(body), h.token());
    session_request.piece = 4 * 1024;
    PhoneExchange phone(h.port(), http2, session_request);
    EXPECT_FALSE(phone.answered_within(1s));
    held.clear();  // the budget comes free
    const WireResponse answer = phone.answer();
    EXPECT_EQ(answer.status, 200u) << answer.body;
  }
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
