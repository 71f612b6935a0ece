/*
 * Accepts connections on the server's own strand and keeps every open one in a map under the
 * mutex, with its peer address, accept time and standing. Admission either refuses a newcomer or
 * picks a connection whose peer has not shown the token to give up its place. Connections swap
 * themselves in the map through hand_over once their protocol is known, and leave it through
 * connection_ended. A burst of freed places starts one task that returns memory after a quiet
 * second. stop cancels the acceptor, after which the accept loop marks the server closed for
 * wait_closed.
 */
#include "commands/receiver/server/receiver_server.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <vector>

#include "commands/receiver/server/admission.h"
#include "commands/receiver/server/freed_memory.h"
#include "commands/receiver/server/incoming_connection.h"
#include "platform/close_on_exec_socket.h"

namespace kestrova::receiver {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

/// Connections that end in a burst (peers that held many and left), and how
/// long none must end before what they freed goes back to the system.
constexpr std::size_t kFreedBurst = 16;
// For example, the sixteenth place freed since the last return starts the task, which then waits
// until one second has passed with no further place freed.
constexpr auto kQuietBeforeReturn = std::chrono::seconds(1);

/// Failures that concern only the connection being accepted.
bool is_connection_failure(const boost::system::error_code& ec) {
  // These errors mean the peer left before the accept completed, so the loop accepts again at
  // once; any other error pauses it for a second.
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
      body_memory_(std::make_shared<BodyMemory>(
          BodyMemory::Budget{limits.held_bodies_per_connection, limits.held_bodies_total, limits.held_body_time},
          BodyMemory::Budget{limits.held_bodies_per_connection, limits.held_bodies_before_token_total,
                             limits.held_body_time_before_token},
          limits.held_body_room_before_token)) {}

std::shared_ptr<ReceiverServer> ReceiverServer::start(asio::any_io_executor executor, tcp::acceptor acceptor,
                                                std::shared_ptr<const Router> router, ConnectionLimits limits) {
  auto server = std::make_shared<ReceiverServer>(executor, std::move(acceptor), std::move(router), limits);
  asio::co_spawn(server->strand_, server->accept_loop(), asio::detached);
  return server;
}

asio::awaitable<void> ReceiverServer::accept_loop() {
  // The coroutine frame holds only `this`, so this reference keeps the server alive while the loop
  // runs.
  const auto self = shared_from_this();
  while (!stopping_) {
    // Each socket gets a strand of its own, as IncomingConnection requires.
    auto [ec, socket] = co_await accept_closed_on_exec(acceptor_, asio::make_strand(executor_));
    // stop cancels the acceptor, and the pending accept then ends with operation_aborted.
    if (stopping_ || ec == asio::error::operation_aborted) break;
    if (ec) {
      if (is_connection_failure(ec)) continue;
      // Out of descriptors or memory: give the system a moment, then go on.
      asio::steady_timer pause(strand_, std::chrono::seconds(1));
      co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
      continue;
    }
    boost::system::error_code unknown;
    const tcp::endpoint remote = socket.remote_endpoint(unknown);
    std::shared_ptr<ServedConnection> room_maker;
    // remote_endpoint fails when the peer has already gone, and such a socket is closed like a
    // refused one.
    if (unknown || !find_place(remote.address(), room_maker)) {
      // Gone already, or no connection may make room for it (all that could
      // have shown the token): the peer learns at once instead of waiting
      // unserved.
      boost::system::error_code ignored;
      socket.shutdown(tcp::socket::shutdown_both, ignored);
      socket.close(ignored);
      continue;
    }
    auto standing = std::make_shared<PeerStanding>();
    auto connection = std::make_shared<IncomingConnection>(tcp::socket(std::move(socket)), self, standing);
    {
      std::lock_guard lock(mutex_);
      // The connection is registered before it starts, so its later hand_over or connection_ended
      // finds its place.
      connections_.emplace(connection.get(), Place{connection, std::move(standing), remote.address(),
                                                   ServedConnection::Clock::now()});
    }
    // The room maker was already removed from the map in find_place, so its own connection_ended
    // returns early and it is not counted twice.
    if (room_maker) room_maker->make_room();
    connection->start();
  }
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  mark_closed();
}

bool ReceiverServer::find_place(const asio::ip::address& peer, std::shared_ptr<ServedConnection>& room_maker) {
  for (;;) {
    // The snapshot is taken under the lock and admit runs without it; keys has the same order as
    // open, so the index admit returns maps back to a map key.
    std::vector<ServedConnection*> keys;
    std::vector<OpenConnection> open;
    {
      std::lock_guard lock(mutex_);
      const auto now = ServedConnection::Clock::now();
      for (const auto& [key, place] : connections_) {
        keys.push_back(key);
        open.push_back({place.peer, place.accepted_at, place.standing->token_shown(), churn_.count(place.peer, now)});
      }
    }
    const Admission admission = admit(open, peer, limits_.max_connections, limits_.max_connections_per_peer);
    if (!admission.admitted) return false;
    if (!admission.makes_room) return true;
    bool burst = false;
    {
      std::lock_guard lock(mutex_);
      const auto it = connections_.find(keys[*admission.makes_room]);
      // It may have ended, gone on in another protocol or shown the token
      // meanwhile: then look again.
      if (it == connections_.end() || !it->second.standing->give_up()) continue;
      // Out of the count at once, though closing it takes a moment on its strand.
      room_maker = it->second.connection.lock();
      churn_.record(it->second.peer, ServedConnection::Clock::now());
      connections_.erase(it);
      burst = place_freed();
    }
    // The task is spawned outside the lock.
    if (burst) return_memory_after_burst();
    return true;
  }
}

void ReceiverServer::stop() {
  // Only the first call acts, because exchange returns true to every later caller.
  if (stopping_.exchange(true)) return;
  // The acceptor is only touched on its strand, where the accept loop runs.
  asio::post(strand_, [self = shared_from_this()] {
    boost::system::error_code ignored;
    self->acceptor_.cancel(ignored);
    self->acceptor_.close(ignored);
  });
  // Strong references are collected under the lock and stopped after it is released; entries whose
  // connection has already died are skipped.
  std::vector<std::shared_ptr<ServedConnection>> open;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [raw, place] : connections_) {
      if (auto c = place.connection.lock()) open.push_back(std::move(c));
    }
  }
  for (const auto& c : open) c->stop();
}

bool ReceiverServer::wait_closed(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate covers spurious wakeups, and after a timeout the call returns the current value
  // of closed_.
  return closed_changed_.wait_for(lock, timeout, [this] { return closed_; });
}

void ReceiverServer::mark_closed() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  closed_changed_.notify_all();
}

bool ReceiverServer::hand_over(ServedConnection* from, const std::shared_ptr<ServedConnection>& to) {
  std::lock_guard lock(mutex_);
  // Moving the node out and back under a new key keeps the peer, accept time and standing of the
  // place.
  auto place = connections_.extract(from);
  if (place.empty()) return false;  // given up to make room
  place.key() = to.get();
  place.mapped().connection = to;
  connections_.insert(std::move(place));
  return true;
}

void ReceiverServer::connection_ended(ServedConnection* connection) {
  {
    std::lock_guard lock(mutex_);
    const auto it = connections_.find(connection);
    if (it == connections_.end()) return;  // given up to make room, counted then
    if (!it->second.standing->token_shown()) churn_.record(it->second.peer, ServedConnection::Clock::now());
    connections_.erase(it);
    // When a burst began, the lock is released at the end of the block before the task is spawned.
    if (!place_freed()) return;
  }
  return_memory_after_burst();
}

void ReceiverServer::return_memory_after_burst() {
  // Never from under the lock: on the accept loop's strand the task starts at once.
  asio::co_spawn(strand_, [self = shared_from_this()] { return self->return_memory_when_quiet(); }, asio::detached);
}

// Called with mutex_ held. While a task is scheduled, further places only move last_freed_ later.
bool ReceiverServer::place_freed() {
  last_freed_ = ServedConnection::Clock::now();
  if (++freed_since_return_ < kFreedBurst || return_scheduled_) return false;
  return_scheduled_ = true;
  return true;
}

asio::awaitable<void> ReceiverServer::return_memory_when_quiet() {
  asio::steady_timer quiet(strand_);
  // Places freed during the wait push last_freed_ forward, so the deadline is read again after
  // each wakeup.
  for (;;) {
    ServedConnection::Clock::time_point until;
    {
      std::lock_guard lock(mutex_);
      until = last_freed_ + kQuietBeforeReturn;
    }
    if (ServedConnection::Clock::now() >= until) break;
    quiet.expires_at(until);
    co_await quiet.async_wait(asio::as_tuple(asio::use_awaitable));
  }
  {
    std::lock_guard lock(mutex_);
    // The counter is reset before memory is returned, so a new burst can schedule another task.
    freed_since_return_ = 0;
    return_scheduled_ = false;
  }
  return_freed_memory();
}

}  // namespace kestrova::receiver
