#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "commands/receiver/http1/connection_limits.h"
#include "commands/receiver/protocol/router.h"

namespace kestrova::receiver {

class Http1Connection;

/// Serves the router over HTTP/1.1 on a listening socket: accepts one
/// connection after another, each served on its own strand.
class Http1Server : public std::enable_shared_from_this<Http1Server> {
 public:
  /// Takes a listening acceptor and starts accepting at once; the server and
  /// each connection run on strands of `executor`.
  static std::shared_ptr<Http1Server> start(boost::asio::any_io_executor executor,
                                            boost::asio::ip::tcp::acceptor acceptor,
                                            std::shared_ptr<const Router> router, ConnectionLimits limits);

  /// Closes the listener and winds every connection down: idle ones close at
  /// once; a request in progress, an upload included, runs to its answer,
  /// then its connection closes. Returns without waiting for any of it.
  void stop();

  /// Waits until the listener is closed; false when `timeout` passed first.
  bool wait_closed(std::chrono::milliseconds timeout);

  // For the connections.
  void connection_ended(Http1Connection* connection);

  Http1Server(boost::asio::any_io_executor executor, boost::asio::ip::tcp::acceptor acceptor,
              std::shared_ptr<const Router> router, ConnectionLimits limits);

 private:
  boost::asio::awaitable<void> accept_loop();
  void mark_closed();

  const boost::asio::any_io_executor executor_;
  const boost::asio::any_io_executor strand_;  ///< the accept loop's
  boost::asio::ip::tcp::acceptor acceptor_;
  const std::shared_ptr<const Router> router_;
  const ConnectionLimits limits_;
  std::atomic<bool> stopping_{false};

  std::mutex mutex_;
  std::unordered_map<Http1Connection*, std::weak_ptr<Http1Connection>> connections_;
  std::condition_variable closed_changed_;
  bool closed_ = false;
};

}  // namespace kestrova::receiver
