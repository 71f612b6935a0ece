#pragma once
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <memory>
#include <string_view>

#include "commands/receiver/server/connection_limits.h"
#include "commands/receiver/protocol/exchange.h"
#include "commands/receiver/protocol/router.h"
#include "commands/receiver/server/served_connection.h"

namespace kestrova::receiver {

class ReceiverServer;

/// One accepted connection: reads requests one after another, hands each to
/// the router and writes its answer. It only moves bytes; every decision about
/// a request is the router's.
class Http1Connection : public ServedConnection, public std::enable_shared_from_this<Http1Connection> {
 public:
  /// `socket` must run on a strand of its own: an upload reads the next piece
  /// while the last one is stored, and stop() arrives from other threads.
  /// `first_bytes` were read from the socket before, to learn the protocol;
  /// the first header's wait counts from `accepted_at`.
  Http1Connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Router> router,
                  ConnectionLimits limits, std::shared_ptr<ReceiverServer> server,
                  std::shared_ptr<PeerStanding> standing, std::string_view first_bytes,
                  Clock::time_point accepted_at);

  /// Leaves the open connections even when its work ended by an exception.
  ~Http1Connection() override;

  void start();
  /// Takes no further request: closes now when idle, else after the answer.
  void stop() override;
  void make_room() override;

 private:
  boost::asio::awaitable<void> serve();
  boost::asio::awaitable<bool> serve_one();
  boost::asio::awaitable<void> refuse(unsigned status);
  boost::asio::awaitable<bool> write(const Response& response, bool head, bool keep_alive, unsigned version);
  boost::asio::awaitable<void> linger_and_close();

  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  const std::shared_ptr<const Router> router_;
  const ConnectionLimits limits_;
  const std::shared_ptr<ReceiverServer> server_;
  const std::shared_ptr<PeerStanding> standing_;
  /// When the wait for the next request's header began.
  Clock::time_point header_wait_from_;
  BodyMemory::Share memory_;
  bool idle_ = true;
  bool stopping_ = false;
};

}  // namespace kestrova::receiver
