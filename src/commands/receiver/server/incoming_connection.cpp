#include "commands/receiver/server/incoming_connection.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <array>

#include "commands/receiver/http1/http1_connection.h"
#include "commands/receiver/http2/http2_connection.h"
#include "commands/receiver/server/receiver_server.h"

namespace kestrova::receiver {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using tcp = asio::ip::tcp;

IncomingConnection::IncomingConnection(tcp::socket socket, std::shared_ptr<ReceiverServer> server,
                                       std::shared_ptr<PeerStanding> standing)
    : socket_(std::move(socket)),
      server_(std::move(server)),
      standing_(std::move(standing)),
      accepted_at_(Clock::now()) {}

IncomingConnection::~IncomingConnection() { server_->connection_ended(this); }

void IncomingConnection::start() {
  asio::co_spawn(socket_.get_executor(), [self = shared_from_this()] { return self->sniff(); }, asio::detached);
}

template <class Action>
void IncomingConnection::end_or_pass_on(Action action) {
  asio::post(socket_.get_executor(), [self = shared_from_this(), action] {
    self->stopping_ = true;
    if (auto successor = self->successor_.lock()) {
      action(*successor);
    } else {
      boost::system::error_code ignored;
      self->socket_.cancel(ignored);
    }
  });
}

void IncomingConnection::stop() {
  end_or_pass_on([](ServedConnection& successor) { successor.stop(); });
}

void IncomingConnection::make_room() {
  end_or_pass_on([](ServedConnection& successor) { successor.make_room(); });
}

asio::awaitable<void> IncomingConnection::sniff() {
  constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);
  // No more than the preface is read, so whatever comes after it stays in
  // the socket for the protocol that takes over.
  std::array<char, kHttp2Preface.size()> first{};
  std::size_t have = 0;
  // One wait from the accept to a whole header: the protocol's header wait
  // goes on with what is left of it.
  asio::steady_timer deadline(socket_.get_executor(), accepted_at_ + server_->limits().header_timeout);
  while (have < first.size() && kHttp2Preface.substr(0, have) == std::string_view(first.data(), have)) {
    auto got = co_await (socket_.async_read_some(asio::buffer(first.data() + have, first.size() - have), kAwait) ||
                         deadline.async_wait(kAwait));
    if (got.index() == 1) break;  // the peer said nothing in time
    const auto [ec, n] = std::get<0>(got);
    if (ec) break;
    have += n;
  }
  const std::string_view read(first.data(), have);
  const bool complete = have == first.size() || (have > 0 && kHttp2Preface.substr(0, have) != read);
  if (!complete || stopping_ || server_->stopping()) {
    // Nothing was asked yet, so a stop finds this connection idle.
    close();
    co_return;
  }
  // A connection given up meanwhile is not handed over: it ends here, and
  // its socket with the connection that would have taken it.
  std::shared_ptr<ServedConnection> successor;
  if (read == kHttp2Preface) {
    auto http2 = std::make_shared<Http2Connection>(std::move(socket_), server_, standing_, read);
    if (!server_->hand_over(this, http2)) co_return;
    http2->start();
    successor = std::move(http2);
  } else {
    auto http1 = std::make_shared<Http1Connection>(std::move(socket_), server_->router(), server_->limits(), server_,
                                                   standing_, read, accepted_at_);
    if (!server_->hand_over(this, http1)) co_return;
    http1->start();
    successor = std::move(http1);
  }
  successor_ = successor;
}

void IncomingConnection::close() {
  boost::system::error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  server_->connection_ended(this);
}

}  // namespace kestrova::receiver
