#include <gtest/gtest.h>

#include <thread>

#include "commands/receiver/testing/http1_client.h"
#include "commands/receiver/testing/receiver_harness.h"
#include "commands/receiver/testing/requests.h"

namespace kestrova::receiver::testing_support {
namespace {

ConnectionLimits tight() {
  ConnectionLimits limits;
  limits.header_timeout = std::chrono::milliseconds(300);
  limits.max_connections = 4;
  return limits;
}

TEST(Http1Limits, HeaderThatNeverEndsIsClosed) {
  ReceiverHarness h(tight());
  h.start();
  Http1Client slow(h.port());
  slow.send("GET /v1/complete HTTP/1.1\r\nHost: x\r\n");
  EXPECT_TRUE(slow.closed_by_peer());
}

TEST(Http1Limits, OversizedHeaderIsRefused) {
  ReceiverHarness h;
  h.start();
  Http1Client client(h.port());
  client.send("GET /v1/complete HTTP/1.1\r\nHost: x\r\nx-pad: " + std::string(70 * 1024, 'a') + "\r\n\r\n");
  EXPECT_EQ(client.read().status, 431u);
}

TEST(Http1Limits, MalformedRequestIsRefused) {
  ReceiverHarness h;
  h.start();
  Http1Client client(h.port());
  client.send("NOT HTTP AT ALL\r\n\r\n");
  EXPECT_EQ(client.read().status, 400u);
}

/// A manifest whose body is announced and held back: once its "100
/// Continue" has come, the connection is serving a request.
void start_serving(Http1Client& client, const std::string& token) {
  client.send("POST /v1/manifest HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nx-kest-token: " + token +
              "\r\nExpect: 100-continue\r\nContent-Length: 100\r\n\r\n");
  ASSERT_EQ(client.read().status, 100u);
}

TEST(Http1Limits, AtTheLimitTheLongestWaitingConnectionMakesRoom) {
  ConnectionLimits limits;
  limits.max_connections = 4;
  ReceiverHarness h(limits);
  h.start();
  Http1Client first(h.port());
  Http1Client busy(h.port());
  start_serving(busy, h.token());
  Http1Client second(h.port());
  Http1Client third(h.port());
  const std::string ask = http1_request_bytes(with_token(complete(), h.token()));

  Http1Client newcomer(h.port());
  newcomer.send(ask);
  EXPECT_EQ(newcomer.read().status, 200u);
  EXPECT_TRUE(first.closed_by_peer());
  // The one serving a request is passed over.
  Http1Client another(h.port());
  another.send(ask);
  EXPECT_EQ(another.read().status, 200u);
  EXPECT_TRUE(second.closed_by_peer());
  third.send(ask);
  EXPECT_EQ(third.read().status, 200u);
  busy.send(std::string(100, ' '));
  EXPECT_EQ(busy.read().status, 400u);
}

TEST(Http1Limits, WhenEveryConnectionServesANewcomerIsClosed) {
  ConnectionLimits limits;
  limits.max_connections = 1;
  ReceiverHarness h(limits);
  h.start();
  Http1Client busy(h.port());
  start_serving(busy, h.token());
  Http1Client extra(h.port());
  EXPECT_TRUE(extra.closed_by_peer());
}

TEST(Http1Limits, OneWaitFromTheAcceptToAWholeHeader) {
  ConnectionLimits limits;
  limits.header_timeout = std::chrono::milliseconds(4000);
  ReceiverHarness h(limits);
  h.start();
  Http1Client client(h.port());
  // The first byte alone does not tell the protocol; the rest of the header
  // comes after the wait from the accept ran out, though within a wait of
  // its own from the moment the protocol was known. The margins are seconds,
  // so a busy machine that accepts late still leaves the rest outside the
  // one wait.
  client.send("P");
  std::this_thread::sleep_for(std::chrono::milliseconds(2400));
  client.send(http1_request_bytes(with_token(complete(), h.token())).substr(1, 20));
  std::this_thread::sleep_for(std::chrono::milliseconds(3600));
  client.send(http1_request_bytes(with_token(complete(), h.token())).substr(21));
  EXPECT_EQ(client.read().status, 0u);
}

/// A request whose chunked body ends in `trailer` instead of the empty line.
std::string chunked_session_with_trailer(const std::string& trailer) {
  WireRequest request = session("{}");
  request.piece = 2;
  const std::string bytes = http1_request_bytes(request);
  const std::string end = "0\r\n\r\n";
  return bytes.substr(0, bytes.size() - end.size()) + "0\r\n" + trailer;
}

std::string repeated(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

TEST(Http1Limits, TrailersAreRefusedAndTheServerGoesOn) {
  ReceiverHarness h;
  h.start();
  const std::string long_field = "T: " + std::string(65534, 't') + "\r\n\r\n";
  struct Case {
    std::string what;
    std::string bytes;
    unsigned status;
  };
  const std::vector<Case> cases{
      // Beast cannot store a field this long and throws from inside the read.
      {"a field too long to store, after a body left unread",
       "GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n" + long_field, 404},
      {"a field too long to store, in a body a route reads", chunked_session_with_trailer(long_field), 400},
      // Never ends: the receiver must not keep taking it in.
      {"trailer lines past the header limit",
       chunked_session_with_trailer(repeated("T: " + std::string(1000, 't') + "\r\n", 100)), 400},
  };
  for (const auto& c : cases) {
    Http1Client client(h.port());
    client.send(c.bytes);
    EXPECT_EQ(client.read().status, c.status) << c.what;
    EXPECT_TRUE(client.closed_by_peer()) << c.what;
    Http1Client next(h.port());
    next.send(http1_request_bytes(with_token(complete(), h.token())));
    EXPECT_EQ(next.read().status, 200u) << c.what;
  }
}

TEST(Http1Limits, OneConnectionServesRequestsInTurn) {
  ReceiverHarness h;
  h.start();
  Http1Client client(h.port());
  const std::string one = http1_request_bytes(with_token(complete(), h.token()));
  client.send(one + one);  // pipelined
  EXPECT_EQ(client.read().body, R"({"ok":true,"pending":[]})");
  EXPECT_EQ(client.read().body, R"({"ok":true,"pending":[]})");
  client.send(http1_request_bytes(with_token(offset_of("x"), h.token())));
  EXPECT_EQ(client.read().status, 404u);
}

}  // namespace
}  // namespace kestrova::receiver::testing_support
