#include <gtest/gtest.h>

#include "commands/receiver/testing/http1_client.h"
#include "commands/receiver/testing/receiver_harness.h"
#include "commands/receiver/testing/requests.h"

namespace kestrova::receiver::testing {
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

TEST(Http1Limits, ConnectionsBeyondTheLimitAreClosed) {
  ConnectionLimits limits;
  limits.max_connections = 4;
  ReceiverHarness h(limits);
  h.start();
  std::vector<std::unique_ptr<Http1Client>> open;
  for (int i = 0; i < 4; ++i) open.push_back(std::make_unique<Http1Client>(h.port()));
  Http1Client extra(h.port());
  EXPECT_TRUE(extra.closed_by_peer());
  for (auto& client : open) {
    client->send(http1_request_bytes(with_token(complete(), h.token())));
    EXPECT_EQ(client->read().status, 200u);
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
}  // namespace kestrova::receiver::testing
