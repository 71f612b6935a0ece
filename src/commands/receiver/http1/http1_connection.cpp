#include "commands/receiver/http1/http1_connection.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <cstring>

#include "commands/receiver/http1/http1_body.h"
#include "commands/receiver/protocol/ascii_case.h"
#include "commands/receiver/server/receiver_server.h"

namespace kestrova::receiver {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);

/// Malformed requests, as opposed to a peer that went away or timed out.
bool is_parse_error(const boost::system::error_code& ec) {
  return ec.category() == http::make_error_code(http::error::bad_method).category() &&
         ec != http::error::end_of_stream && ec != http::error::partial_message;
}

}  // namespace

Http1Connection::Http1Connection(tcp::socket socket, std::shared_ptr<const Router> router, ConnectionLimits limits,
                                 std::shared_ptr<ReceiverServer> server, std::shared_ptr<PeerStanding> standing,
                                 std::string_view first_bytes, Clock::time_point accepted_at)
    : stream_(std::move(socket)),
      router_(std::move(router)),
      limits_(limits),
      server_(std::move(server)),
      standing_(std::move(standing)),
      header_wait_from_(accepted_at),
      memory_(server_->body_memory()) {
  // The parser reads as much as the buffer has room for; without room a body
  // would arrive 512 bytes per read. What the parser keeps whole while it
  // arrives (a header, a chunk-size line, a trailer) is bounded by the
  // buffer's size: the header by its own limit before that, the others
  // nowhere else.
  buffer_.max_size(limits_.header_bytes);
  buffer_.reserve(limits_.header_bytes);
  // The bytes read to learn the protocol are this request's first.
  const auto room = buffer_.prepare(first_bytes.size());
  std::memcpy(room.data(), first_bytes.data(), first_bytes.size());
  buffer_.commit(first_bytes.size());
}

Http1Connection::~Http1Connection() { server_->connection_ended(this); }

void Http1Connection::start() {
  asio::co_spawn(stream_.get_executor(), [self = shared_from_this()] { return self->serve(); }, asio::detached);
}

void Http1Connection::stop() {
  asio::post(stream_.get_executor(), [self = shared_from_this()] {
    self->stopping_ = true;
    if (self->idle_) self->stream_.cancel();
  });
}

void Http1Connection::make_room() {
  asio::post(stream_.get_executor(), [self = shared_from_this()] {
    self->stopping_ = true;
    // Whatever waits on the socket fails now; a request in progress ends
    // with an answer nobody receives.
    boost::system::error_code ignored;
    self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    self->stream_.socket().close(ignored);
    self->memory_.close();
  });
}

asio::awaitable<void> Http1Connection::serve() {
  try {
    while (!stopping_ && co_await serve_one()) {
    }
  } catch (...) {
  }
  boost::system::error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
  stream_.close();
  server_->connection_ended(this);
}

/// One request and its answer; false when the connection is to close.
asio::awaitable<bool> Http1Connection::serve_one() {
  Http1Parser parser;
  parser.header_limit(limits_.header_bytes);
  // JSON bodies are bounded by the protocol core, uploads by the declared size.
  parser.body_limit(boost::none);

  idle_ = true;
  stream_.expires_at(header_wait_from_ + limits_.header_timeout);
  auto [ec, n] = co_await http::async_read_header(stream_, buffer_, parser, kAwait);
  idle_ = false;
  stream_.expires_never();
  if (ec) {
    if (ec == http::error::header_limit) {
      co_await refuse(431);
    } else if (is_parse_error(ec)) {
      co_await refuse(400);
    }
    co_return false;
  }

  const auto& header = parser.get();
  HeaderList headers;
  for (const auto& field : header) headers.add(std::string(field.name_string()), std::string(field.value()));
  const bool expects_continue =
      header.version() >= 11 && equals_ignoring_ascii_case(header[http::field::expect], "100-continue");
  const bool head = header.method() == http::verb::head;
  const unsigned version = header.version();
  bool keep_alive = header.keep_alive();

  Http1Body body(stream_, buffer_, parser, limits_, expects_continue);
  Request request{std::string(header.method_string()), std::string(header.target()), std::move(headers), body,
                  memory_, *standing_};
  const Response response = co_await router_->handle(request);

  // The answer never waits for body bytes it does not need: a peer may hold
  // a body it announced. A rest that has arrived whole is dropped; any other
  // closes the connection after the answer.
  const bool body_left = !body.drop_arrived_rest();
  keep_alive = keep_alive && !stopping_ && !body_left;
  if (!co_await write(response, head, keep_alive, version)) co_return false;
  if (body_left) {
    co_await linger_and_close();
    co_return false;
  }
  header_wait_from_ = Clock::now();
  co_return keep_alive;
}

asio::awaitable<bool> Http1Connection::write(const Response& response, bool head, bool keep_alive,
                                             unsigned version) {
  const auto status = static_cast<http::status>(response.status);
  stream_.expires_after(limits_.body_idle_timeout);
  boost::system::error_code ec;
  if (head) {
    // The answer a GET would have, without its body.
    http::response<http::empty_body> res{status, version};
    if (!response.content_type.empty()) res.set(http::field::content_type, response.content_type);
    if (!response.allow.empty()) res.set(http::field::allow, response.allow);
    res.content_length(response.body.size());
    res.keep_alive(keep_alive);
    std::tie(ec, std::ignore) = co_await http::async_write(stream_, res, kAwait);
  } else {
    http::response<http::string_body> res{status, version};
    if (!response.content_type.empty()) res.set(http::field::content_type, response.content_type);
    if (!response.allow.empty()) res.set(http::field::allow, response.allow);
    res.body() = response.body;
    res.prepare_payload();
    res.keep_alive(keep_alive);
    std::tie(ec, std::ignore) = co_await http::async_write(stream_, res, kAwait);
  }
  stream_.expires_never();
  co_return !ec;
}

asio::awaitable<void> Http1Connection::refuse(unsigned status) {
  co_await write(Response::bare(status), false, false, 11);
}

asio::awaitable<void> Http1Connection::linger_and_close() {
  // Closing with unread bytes would send a reset that can destroy the answer
  // on its way; finish sending, then take and drop what still comes.
  boost::system::error_code ec;
  stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
  char scratch[16 * 1024];
  stream_.expires_after(limits_.linger_timeout);
  while (!ec) {
    std::tie(ec, std::ignore) = co_await stream_.async_read_some(asio::buffer(scratch), kAwait);
  }
  stream_.expires_never();
}

}  // namespace kestrova::receiver
