#include "commands/receiver/server/receiver_server.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <vector>

#include "commands/receiver/server/incoming_connection.h"

namespace kestrova::receiver {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

/// Failures that concern only the connection being accepted.
bool is_connection_failure(const boost::system::error_code& ec) {
  return ec == asio::error::connection_aborted || ec == asio::error::connection_reset ||
         ec == asio::error::connection_refused;
}

}  // namespace

ReceiverServer::ReceiverServer(asio::any_io_executor executor, tcp::acceptor acceptor, std::shared_ptr<const Router> router,
                         ConnectionLimits limits)
    : executor_(executor),
      strand_(asio::make_strand(executor)),
      acceptor_(std::move(acceptor)),
      router_(std::move(router)),
      limits_(limits),
      body_memory_(std::make_shared<BodyMemory>(limits.held_bodies_per_connection, limits.held_bodies_total,
                                                limits.held_body_time)) {}

std::shared_ptr<ReceiverServer> ReceiverServer::start(asio::any_io_executor executor, tcp::acceptor acceptor,
                                                std::shared_ptr<const Router> router, ConnectionLimits limits) {
  auto server = std::make_shared<ReceiverServer>(executor, std::move(acceptor), std::move(router), limits);
  asio::co_spawn(server->strand_, server->accept_loop(), asio::detached);
  return server;
}

asio::awaitable<void> ReceiverServer::accept_loop() {
  const auto self = shared_from_this();
  while (!stopping_) {
    auto [ec, socket] =
        co_await acceptor_.async_accept(asio::make_strand(executor_), asio::as_tuple(asio::use_awaitable));
    if (stopping_ || ec == asio::error::operation_aborted) break;
    if (ec) {
      if (is_connection_failure(ec)) continue;
      // Out of descriptors or memory: give the system a moment, then go on.
      asio::steady_timer pause(strand_, std::chrono::seconds(1));
      co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
      continue;
    }
    // At the limit, the connection that has waited longest without a whole
    // request makes room: idle peers that simply reconnect must not keep out
    // one that asks something.
    std::vector<std::weak_ptr<ServedConnection>> open;
    {
      std::lock_guard lock(mutex_);
      if (connections_.size() >= limits_.max_connections) {
        for (const auto& [raw, weak] : connections_) open.push_back(weak);
      }
    }
    // Looked at without the lock: a connection dropped here may end, and
    // ending takes the lock.
    const std::shared_ptr<ServedConnection> given_up = open.empty() ? nullptr : longest_waiting(open);
    std::shared_ptr<IncomingConnection> connection;
    if (open.empty() || given_up) {
      connection = std::make_shared<IncomingConnection>(tcp::socket(std::move(socket)), self);
      std::lock_guard lock(mutex_);
      connections_.emplace(connection.get(), connection);
    }
    if (given_up) given_up->stop();
    if (!connection) {
      // Every connection is serving a request: the peer learns at once
      // instead of waiting unserved.
      boost::system::error_code ignored;
      socket.shutdown(tcp::socket::shutdown_both, ignored);
      socket.close(ignored);
      continue;
    }
    connection->start();
  }
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  mark_closed();
}

std::shared_ptr<ServedConnection> ReceiverServer::longest_waiting(
    const std::vector<std::weak_ptr<ServedConnection>>& open) {
  for (;;) {
    std::shared_ptr<ServedConnection> oldest;
    ServedConnection::Clock::time_point oldest_since;
    for (const auto& weak : open) {
      auto c = weak.lock();
      const auto since = c ? c->waiting_since() : std::nullopt;
      if (since && (!oldest || *since < oldest_since)) {
        oldest = std::move(c);
        oldest_since = *since;
      }
    }
    // It may have received its request meanwhile; then look again.
    if (!oldest || oldest->stop_waiting()) return oldest;
  }
}

void ReceiverServer::stop() {
  if (stopping_.exchange(true)) return;
  asio::post(strand_, [self = shared_from_this()] {
    boost::system::error_code ignored;
    self->acceptor_.cancel(ignored);
    self->acceptor_.close(ignored);
  });
  std::vector<std::shared_ptr<ServedConnection>> open;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [raw, weak] : connections_) {
      if (auto c = weak.lock()) open.push_back(std::move(c));
    }
  }
  for (const auto& c : open) c->stop();
}

bool ReceiverServer::wait_closed(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return closed_changed_.wait_for(lock, timeout, [this] { return closed_; });
}

void ReceiverServer::mark_closed() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  closed_changed_.notify_all();
}

void ReceiverServer::hand_over(ServedConnection* from, const std::shared_ptr<ServedConnection>& to) {
  std::lock_guard lock(mutex_);
  connections_.erase(from);
  connections_.emplace(to.get(), to);
}

void ReceiverServer::connection_ended(ServedConnection* connection) {
  std::lock_guard lock(mutex_);
  connections_.erase(connection);
}

}  // namespace kestrova::receiver
