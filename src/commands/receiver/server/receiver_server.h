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
#include <vector>

#include "commands/receiver/protocol/body_memory.h"
#include "commands/receiver/protocol/peer_standing.h"
#include "commands/receiver/protocol/router.h"
#include "commands/receiver/server/address_churn.h"
#include "commands/receiver/server/connection_limits.h"
#include "commands/receiver/server/served_connection.h"

namespace kestrova::receiver {

/// Serves the router on a listening socket: accepts one connection after
/// another, each served on its own strand over HTTP/1.1, or over HTTP/2 when
/// it opens with the HTTP/2 connection preface.
class ReceiverServer : public std::enable_shared_from_this<ReceiverServer> {
 public:
  /// Takes a listening acceptor and starts accepting at once; the server and
  /// each connection run on strands of `executor`.
  static std::shared_ptr<ReceiverServer> start(boost::asio::any_io_executor executor,
                                               boost::asio::ip::tcp::acceptor acceptor,
                                               std::shared_ptr<const Router> router, ConnectionLimits limits);

  /// Closes the listener and winds every connection down: idle ones close at
  /// once; a request in progress, an upload included, runs to its answer,
  /// then its connection closes (HTTP/2 is told to go away first). Returns
  /// without waiting for any of it.
  void stop();

  /// Waits until the listener is closed; false when `timeout` passed first.
  bool wait_closed(std::chrono::milliseconds timeout);

  // For the connections.
  bool stopping() const { return stopping_; }
  const std::shared_ptr<const Router>& router() const { return router_; }
  const ConnectionLimits& limits() const { return limits_; }
  const std::shared_ptr<BodyMemory>& body_memory() const { return body_memory_; }
  /// `from` goes on as `to`, which takes its place among the open
  /// connections; false when `from` was given up to make room meanwhile.
  bool hand_over(ServedConnection* from, const std::shared_ptr<ServedConnection>& to);
  void connection_ended(ServedConnection* connection);

  ReceiverServer(boost::asio::any_io_executor executor, boost::asio::ip::tcp::acceptor acceptor,
                 std::shared_ptr<const Router> router, ConnectionLimits limits);

 private:
  boost::asio::awaitable<void> accept_loop();
  void mark_closed();
  /// Whether a newcomer from `peer` gets a place; `room_maker` is then the
  /// connection that gives up its own for it, if one must, already out of
  /// the open connections and to be closed.
  bool find_place(const boost::asio::ip::address& peer, std::shared_ptr<ServedConnection>& room_maker);

  /// Counts a place freed (under the lock); true when a burst has begun
  /// and what it frees is to go back to the system.
  bool place_freed();
  /// Once no place has been freed for a moment, returns the freed memory.
  void return_memory_after_burst();
  boost::asio::awaitable<void> return_memory_when_quiet();

  /// An open connection: who its peer is, since when, and its standing.
  struct Place {
    std::weak_ptr<ServedConnection> connection;
    std::shared_ptr<PeerStanding> standing;
    boost::asio::ip::address peer;
    ServedConnection::Clock::time_point accepted_at;
  };

  const boost::asio::any_io_executor executor_;
  const boost::asio::any_io_executor strand_;  ///< the accept loop's
  boost::asio::ip::tcp::acceptor acceptor_;
  const std::shared_ptr<const Router> router_;
  const ConnectionLimits limits_;
  const std::shared_ptr<BodyMemory> body_memory_;
  std::atomic<bool> stopping_{false};

  std::mutex mutex_;
  std::unordered_map<ServedConnection*, Place> connections_;
  /// Weighs addresses for admission; fed as connections without the token end.
  AddressChurn churn_;
  std::size_t freed_since_return_ = 0;
  ServedConnection::Clock::time_point last_freed_;
  bool return_scheduled_ = false;
  std::condition_variable closed_changed_;
  bool closed_ = false;
};

}  // namespace kestrova::receiver
