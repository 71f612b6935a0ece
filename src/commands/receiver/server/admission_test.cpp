// Who gets a place among the receiver's connections. It listens on the LAN,
// so peers that never show the token must not keep the phone out, however
// many connections they hold and whatever those are doing.

#include "commands/receiver/server/admission.h"

#include <gtest/gtest.h>

#include <memory>
#include <variant>

#include "commands/receiver/testing/http1_client.h"
#include "commands/receiver/testing/http2_client.h"
#include "commands/receiver/testing/receiver_harness.h"
#include "commands/receiver/testing/requests.h"

namespace kestrova::receiver::testing_support {
namespace {

using boost::asio::ip::address_v4;
using boost::asio::ip::make_address_v4;
using namespace std::chrono_literals;

// The decision alone.

struct AdmitCase {
  std::string name;
  std::vector<OpenConnection> open;
  std::string peer;
  std::size_t max_connections;
  std::size_t max_per_peer;
  Admission expected;
};

OpenConnection at(const std::string& peer, int second, bool token_shown = false, std::size_t address_churn = 0) {
  return {make_address_v4(peer), std::chrono::steady_clock::time_point(std::chrono::seconds(second)), token_shown,
          address_churn};
}

/// A connection without the token from an address that had `ended` others end so lately.
OpenConnection churning(const std::string& peer, int second, std::size_t ended) {
  return at(peer, second, false, ended);
}

TEST(Admit, DecidesWhoMakesRoom) {
  const std::vector<AdmitCase> cases{
      {"below both limits", {at("10.0.0.1", 1), at("10.0.0.2", 2)}, "10.0.0.3", 3, 2, {true, {}}},
      {"at its address's limit, the oldest of that address without the token",
       {at("10.0.0.1", 1), at("10.0.0.2", 2, true), at("10.0.0.2", 3), at("10.0.0.2", 4)}, "10.0.0.2", 10, 3,
       {true, 2}},
      {"at its address's limit with the token shown by all of them: closed",
       {at("10.0.0.1", 1), at("10.0.0.2", 2, true), at("10.0.0.2", 3, true)}, "10.0.0.2", 10, 2, {false, {}}},
      {"at the overall limit, the address with most connections without the token gives its oldest",
       {at("10.0.0.1", 1), at("10.0.0.2", 2), at("10.0.0.2", 3), at("10.0.0.3", 4, true)}, "10.0.0.9", 4, 4,
       {true, 1}},
      {"a connection that showed the token counts for its address's limit, not for who gives room",
       {at("10.0.0.1", 1), at("10.0.0.2", 2, true), at("10.0.0.2", 3, true), at("10.0.0.2", 4)}, "10.0.0.9", 4, 4,
       {true, 0}},
      {"among addresses with as many, the oldest",
       {at("10.0.0.1", 5), at("10.0.0.2", 2), at("10.0.0.3", 3)}, "10.0.0.9", 3, 3, {true, 1}},
      {"every connection showed the token: closed",
       {at("10.0.0.1", 1, true), at("10.0.0.2", 2, true)}, "10.0.0.9", 2, 2, {false, {}}},
      // Many addresses holding one connection each and reconnecting as soon as
      // pushed out: the oldest is the quiet address's, not yet spoken.
      {"addresses that reconnect give room before an older connection of a quiet one",
       {at("10.0.0.9", 1), churning("10.0.0.1", 2, 40), churning("10.0.0.2", 3, 40), churning("10.0.0.3", 4, 1)},
       "10.0.0.4", 4, 4, {true, 1}},
      {"an address weighs what it holds plus what it had end: one ending tips two held",
       {at("10.0.0.1", 1), at("10.0.0.1", 2), churning("10.0.0.2", 3, 2)}, "10.0.0.9", 3, 3, {true, 2}},
      {"and three held outweigh one after one ending",
       {churning("10.0.0.2", 1, 1), at("10.0.0.1", 2), at("10.0.0.1", 3), at("10.0.0.1", 4)}, "10.0.0.9", 4, 4,
       {true, 1}},
      {"churn never costs a connection that showed the token its place",
       {at("10.0.0.1", 1, true, 50), at("10.0.0.2", 2)}, "10.0.0.9", 2, 2, {true, 1}},
      {"at its address's limit, other addresses' churn does not matter",
       {churning("10.0.0.1", 1, 50), at("10.0.0.2", 2), at("10.0.0.2", 3)}, "10.0.0.2", 10, 2, {true, 1}},
  };
  for (const auto& c : cases) {
    const Admission got = admit(c.open, make_address_v4(c.peer), c.max_connections, c.max_per_peer);
    EXPECT_EQ(got.admitted, c.expected.admitted) << c.name;
    EXPECT_EQ(got.makes_room, c.expected.makes_room) << c.name;
  }
}

// Through the server.

enum class Protocol { http1, http2 };

std::string name_of(Protocol p) { return p == Protocol::http1 ? "HTTP/1.1" : "HTTP/2"; }

/// One connection of either protocol.
class Peer {
 public:
  Peer(Protocol protocol, std::uint16_t port, address_v4 from = address_v4::loopback()) {
    if (protocol == Protocol::http1) {
      client_.emplace<Http1Client>(port, from);
    } else {
      client_.emplace<Http2Client>(port, from);
    }
  }

  /// Sends `request` and waits for its answer; status 0 when the connection closed first.
  WireResponse ask(const WireRequest& request) {
    if (auto* h1 = std::get_if<Http1Client>(&client_)) {
      h1->send(http1_request_bytes(request));
      return h1->read_final();
    }
    auto& h2 = std::get<Http2Client>(client_);
    return h2.exchange(h2.submit(request));
  }

  /// Starts a session whose body is announced and never sent, and returns
  /// once the receiver has asked for that body (the request is in
  /// progress) or has closed the connection.
  void hold() {
    const WireRequest held =
        session(std::string(10, ' '), {{"Content-Type", "application/json"}, {"Expect", "100-continue"}});
    if (auto* h1 = std::get_if<Http1Client>(&client_)) {
      const std::string bytes = http1_request_bytes(held);
      h1->send(std::string_view(bytes).substr(0, bytes.size() - held.body.size()));
      h1->read();
      return;
    }
    auto& h2 = std::get<Http2Client>(client_);
    const auto stream = h2.submit(held, 0);
    h2.run_until([&] { return h2.stream(stream).response.continued || h2.stream(stream).closed; });
  }

  /// Waits until the receiver closes the connection; true when it did.
  bool closed() {
    if (auto* h1 = std::get_if<Http1Client>(&client_)) return h1->closed_by_peer();
    auto& h2 = std::get<Http2Client>(client_);
    h2.run_until([&] { return h2.ended(); });
    return h2.ended();
  }

 private:
  std::variant<std::monostate, Http1Client, Http2Client> client_;
};

/// Held requests must last the whole test: they are not what frees the places.
ConnectionLimits patient() {
  ConnectionLimits limits;
  limits.held_body_time = 10min;
  limits.held_body_time_before_token = 10min;
  return limits;
}

const address_v4 kPhone = make_address_v4("127.0.0.9");

struct HoldCase {
  std::string addresses;
  std::vector<address_v4> from;
  Protocol held_over;
};

TEST(Admission, PeersWithoutTheTokenHoldingRequestsDoNotKeepThePhoneOut) {
  const std::vector<address_v4> spread{make_address_v4("127.0.0.2"), make_address_v4("127.0.0.3"),
                                       make_address_v4("127.0.0.4"), make_address_v4("127.0.0.5")};
  const std::vector<HoldCase> cases{
      {"one address", {address_v4::loopback()}, Protocol::http1},
      {"one address", {address_v4::loopback()}, Protocol::http2},
      {"four addresses", spread, Protocol::http1},
      {"four addresses", spread, Protocol::http2},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(ConnectionLimits{}.max_connections) + " held over " +
                             name_of(c.held_over) + " from " + c.addresses;
    ReceiverHarness h(patient());
    h.start();
    std::vector<std::unique_ptr<Peer>> held;
    for (std::size_t i = 0; i < ConnectionLimits{}.max_connections; ++i) {
      held.push_back(std::make_unique<Peer>(c.held_over, h.port(), c.from[i % c.from.size()]));
      held.back()->hold();
    }
    for (const Protocol phone_over : {Protocol::http1, Protocol::http2}) {
      for (int attempt = 0; attempt < 5; ++attempt) {
        // A new connection each time, its token first in the body, then in a header.
        Peer phone(phone_over, h.port(), kPhone);
        EXPECT_EQ(phone.ask(with_token(session(R"({"token":"{token}"})"), h.token())).status, 200u)
            << what << ", phone over " << name_of(phone_over);
        EXPECT_EQ(phone.ask(with_token(complete(), h.token())).status, 200u)
            << what << ", phone over " << name_of(phone_over);
      }
    }
  }
}

TEST(Admission, APhoneSlowToSpeakOutlastsAddressesThatKeepReconnecting) {
  for (const Protocol protocol : {Protocol::http1, Protocol::http2}) {
    ConnectionLimits limits = patient();
    limits.max_connections = 8;
    ReceiverHarness h(limits);
    h.start();
    // More addresses than places, each holding one request without the token
    // and connecting anew over and over.
    std::vector<std::unique_ptr<Peer>> others(12);
    const auto reconnect = [&](std::size_t i) {
      others[i] = std::make_unique<Peer>(protocol, h.port(), make_address_v4("127.0.1." + std::to_string(i + 1)));
      others[i]->hold();
    };
    for (std::size_t i = 0; i < others.size(); ++i) reconnect(i);
    // Connected, silent until every place has been taken anew three times;
    // the next newcomer is accepted after it, so it holds a place by then.
    Peer phone(protocol, h.port(), kPhone);
    for (std::size_t n = 0; n < 3 * limits.max_connections; ++n) reconnect(n % others.size());
    EXPECT_EQ(phone.ask(with_token(session(R"({"token":"{token}"})"), h.token())).status, 200u) << name_of(protocol);
  }
}

TEST(Admission, ConnectionsThatShowedTheTokenKeepTheirPlace) {
  for (const Protocol protocol : {Protocol::http1, Protocol::http2}) {
    ConnectionLimits limits = patient();
    limits.max_connections = 4;
    ReceiverHarness h(limits);
    h.start();
    // The phone's connections, idle after a request, older than the one
    // without the token, which is busy.
    std::vector<std::unique_ptr<Peer>> phone;
    for (int i = 0; i < 3; ++i) {
      phone.push_back(std::make_unique<Peer>(protocol, h.port()));
      ASSERT_EQ(phone.back()->ask(with_token(complete(), h.token())).status, 200u) << name_of(protocol);
    }
    Peer without(protocol, h.port());
    without.hold();

    Peer newcomer(protocol, h.port());
    EXPECT_EQ(newcomer.ask(with_token(complete(), h.token())).status, 200u) << name_of(protocol);
    EXPECT_TRUE(without.closed()) << name_of(protocol);
    for (auto& p : phone) EXPECT_EQ(p->ask(with_token(complete(), h.token())).status, 200u) << name_of(protocol);

    // All four have shown it now: one more is turned away, and they stay.
    Peer extra(protocol, h.port());
    EXPECT_TRUE(extra.closed()) << name_of(protocol);
    EXPECT_EQ(newcomer.ask(with_token(complete(), h.token())).status, 200u) << name_of(protocol);
  }
}

}  // namespace
}  // namespace kestrova::receiver::testing_support
