#pragma once
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <chrono>
#include <string>
#include <string_view>

#include "commands/receiver/testing/wire.h"

namespace kestrova::receiver::testing_support {

/// The bytes of a request: a Host header, the given headers, and a
/// Content-Length (or chunked coding when `piece` is set) unless the request
/// already names one.
std::string http1_request_bytes(const WireRequest& request);

/// A blocking HTTP/1.1 client on one connection to 127.0.0.1, for tests that
/// need control over what is sent when. It connects from `from`, so a test
/// can play peers at several addresses: every 127.x.y.z is this machine.
class Http1Client {
 public:
  explicit Http1Client(std::uint16_t port,
                       boost::asio::ip::address_v4 from = boost::asio::ip::address_v4::loopback());

  /// Whether the connection could be made.
  bool connected() const { return connected_; }
  void send(std::string_view bytes);
  /// Reads one answer; an interim "100 Continue" is returned as such.
  WireResponse read(bool head = false);
  /// Reads answers until a final one.
  WireResponse read_final(bool head = false);
  void shutdown_send();
  /// Waits until the server closes the connection (bounded by the socket's
  /// own wait); true when it did.
  bool closed_by_peer();
  /// Whether the server closes the connection within `time`; what it sends
  /// meanwhile is dropped.
  bool closed_within(std::chrono::milliseconds time);

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
  bool connected_ = false;
};

class Http1Transport : public Transport {
 public:
  WireResponse exchange(std::uint16_t port, const WireRequest& request) override;
};

}  // namespace kestrova::receiver::testing_support
