#include "host/media_server/media_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <algorithm>
#include <chrono>
#include <optional>
#include <tuple>

#include "host/assets/mime_type.h"
#include "host/media_server/byte_range.h"
#include "host/media_server/media_file.h"
#include "host/media_server/media_grants.h"
#include "host/media_server/media_route.h"
#include "platform/close_on_exec_socket.h"
#include "platform/random_bytes.h"
#include "text/hex.h"

namespace kestrova {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

/// What every connection is answered from: the grants, the secret first path
/// segment and the one Host answered; kept alive by the connections that use it.
struct MediaServer::ServedState {
  MediaGrants grants;
  std::string secret;
  std::string host;  // "127.0.0.1:<port>", the only Host header answered
};

namespace {

using Clock = std::chrono::steady_clock;

// A player keeps its connection between range requests; one left idle this
// long is closed and simply reopened by the web view when needed.
constexpr auto kIdle = std::chrono::seconds(120);
/// How long a refused peer's further bytes are taken before the close.
constexpr auto kLinger = std::chrono::seconds(2);
constexpr std::uint32_t kHeaderLimit = 16 * 1024;

std::string random_secret() {
  std::uint8_t bytes[32];
  if (!fill_random(bytes)) throw std::runtime_error("no system randomness");
  return hex_lower(bytes);
}

/// One connection, served from start to end on the loop thread that accepted
/// it: a request is read, planned and answered without waking another thread.
struct Connection {
  explicit Connection(tcp::socket s) : socket(std::move(s)), idle_timer(socket.get_executor()) {}
  tcp::socket socket;
  /// Since when the connection waits for its next request; nothing while it
  /// answers, as a paused player may stop reading mid-body for as long as it
  /// likes.
  std::optional<Clock::time_point> waiting_since;
  asio::steady_timer idle_timer;
  KeptMediaFile file;
};

/// Closes the connection once it has waited kIdle for a request. Requests
/// only note the time: the one timer wakes at most once per kIdle and
/// compares, instead of being set anew for every read and write.
void close_when_idle(const std::shared_ptr<Connection>& connection, Clock::time_point at) {
  connection->idle_timer.expires_at(at);
  connection->idle_timer.async_wait([connection](const boost::system::error_code& ec) {
    if (ec) return;  // the connection has ended
    const auto now = Clock::now();
    const auto since = connection->waiting_since;
    if (since && now - *since >= kIdle) {
      boost::system::error_code ignored;
      connection->socket.close(ignored);  // the pending read ends with an error
      return;
    }
    close_when_idle(connection, (since ? *since : now) + kIdle);
  });
}

using Response = http::response<http::empty_body>;

/// Sends the header of `response`. Where body bytes follow at once, the
/// header is held back for them (MSG_MORE), so it leaves in one segment with
/// the first of them; the kernel sends the last bytes of the body at once.
asio::awaitable<void> send_header(tcp::socket& socket, const Response& response, bool body_follows) {
  http::fields::writer writer(response.base(), response.version(), response.result_int());
  beast::buffers_suffix<http::fields::writer::const_buffers_type> rest(writer.get());
  const auto flags = static_cast<tcp::socket::message_flags>(body_follows ? MSG_MORE : 0);
  // The socket nearly always takes the whole header at once: sent right here
  // (the socket does not block), the body follows without a round through
  // the loop in between.
  boost::system::error_code ec;
  rest.consume(socket.send(rest, flags, ec));
  if (ec && ec != asio::error::would_block) throw boost::system::system_error(ec);
  while (beast::buffer_bytes(rest) > 0) rest.consume(co_await socket.async_send(rest, flags, asio::use_awaitable));
}

Response bare_response(http::status status, unsigned version, bool keep_alive) {
  Response response(status, version);
  response.keep_alive(keep_alive);
  response.content_length(0);
  // A refusal must not outlive the grant that lifts it, and a proxy file may
  // be remade under the same path.
  response.set(http::field::cache_control, "no-store");
  return response;
}

/// Streams `length` bytes from `first`. The kernel moves them from the page
/// cache to the socket without a copy through this process, so memory stays
/// flat whatever the file's size. A full socket is waited for on the loop,
/// which serves the other connections meanwhile; and as a socket that a
/// player drains quickly takes megabytes at a time, a connection lets the
/// others have their turn after each kTurnBytes, so a seek of one grid tile
/// is not answered only after another tile's socket has been filled. Bytes
/// not yet in the page cache are read from disk right here, holding the
/// loop meanwhile; the kernel reads ahead of a player that plays on (see
/// MediaFile::open), so that is mostly the first read after a seek.
asio::awaitable<void> send_body(tcp::socket& socket, const MediaFile& file, std::uint64_t first, std::uint64_t length) {
  constexpr std::uint64_t kTurnBytes = 1 << 20;
  for (std::uint64_t done = 0; done < length;) {
    const auto sent = file.send_to(socket.native_handle(), first + done, std::min(length - done, kTurnBytes));
    done += sent.bytes;
    // Once the header is out, a body that cannot be completed can only be
    // cut off: the client sees the connection close short of the length.
    if (sent.failed) throw std::runtime_error("media file could not be sent");
    if (sent.socket_full) {
      co_await socket.async_wait(tcp::socket::wait_write, asio::use_awaitable);
    } else if (done < length) {
      co_await asio::post(socket.get_executor(), asio::use_awaitable);
    }
  }
}

/// Answers one request; true when the connection may carry another.
asio::awaitable<bool> answer(Connection& connection, const http::request<http::empty_body>& request,
                             MediaServer::ServedState& served) {
  const bool keep_alive = request.keep_alive();
  const unsigned version = request.version();
  const MediaRoute route =
      route_media_request(request.method_string(), request.target(), request[http::field::host], served.host,
                          served.secret);
  if (route.status != 0) {
    Response response = bare_response(static_cast<http::status>(route.status), version, keep_alive);
    if (route.status == 405) response.set(http::field::allow, "GET, HEAD");
    co_await send_header(connection.socket, response, false);
    co_return keep_alive;
  }
  // The grant is looked up for every request: a path granted anew to another
  // file is served from that file at once, also where a connection keeps the
  // old one open.
  const auto granted = served.grants.file_for(route.path);
  MediaFile* file = granted ? connection.file.at(*granted) : nullptr;
  if (!file) {
    Response response = bare_response(granted ? http::status::not_found : http::status::forbidden, version, keep_alive);
    co_await send_header(connection.socket, response, false);
    co_return keep_alive;
  }

  const auto range_field = request.find(http::field::range);
  const std::optional<std::string_view> range =
      range_field == request.end() ? std::nullopt : std::optional<std::string_view>(range_field->value());
  const std::uint64_t size = file->size();
  const BodyPlan plan = plan_body(range, size);
  const auto status = plan.kind == BodyPlan::Kind::Whole  ? http::status::ok
                      : plan.kind == BodyPlan::Kind::Part ? http::status::partial_content
                                                          : http::status::range_not_satisfiable;
  Response response = bare_response(status, version, keep_alive);
  response.set(http::field::accept_ranges, "bytes");
  response.set("X-Content-Type-Options", "nosniff");
  if (plan.kind != BodyPlan::Kind::Unsatisfiable) {
    response.set(http::field::content_type, mime_type_for(route.path));
    response.content_length(plan.length);
  }
  if (plan.kind != BodyPlan::Kind::Whole) response.set(http::field::content_range, content_range(plan, size));
  const bool body = !route.head && plan.kind != BodyPlan::Kind::Unsatisfiable && plan.length > 0;
  co_await send_header(connection.socket, response, body);
  if (body) co_await send_body(connection.socket, *file, plan.first, plan.length);
  co_return keep_alive;
}

/// The answer to a request that could not be read, when it deserves one;
/// a peer that went away or fell silent gets none.
std::optional<http::status> refusal_for(const beast::error_code& ec) {
  if (ec == http::error::header_limit) return http::status::request_header_fields_too_large;
  if (ec == http::error::body_limit) return http::status::payload_too_large;
  if (ec.category() != http::make_error_code(http::error::bad_target).category()) return std::nullopt;
  if (ec == http::error::end_of_stream || ec == http::error::partial_message) return std::nullopt;
  return http::status::bad_request;
}

/// Answers `status` and closes. Bytes the peer still sends are taken and
/// dropped for a moment first: closing on unread bytes sends a reset, which
/// can destroy the answer on its way.
asio::awaitable<void> refuse_and_close(const std::shared_ptr<Connection>& connection, http::status status) {
  tcp::socket& socket = connection->socket;
  asio::steady_timer linger(socket.get_executor(), kLinger);
  linger.async_wait([connection](const boost::system::error_code& ec) {
    boost::system::error_code ignored;
    if (!ec) connection->socket.close(ignored);
  });
  Response response = bare_response(status, 11, false);
  auto [ec, n] = co_await http::async_write(socket, response, asio::as_tuple(asio::use_awaitable));
  socket.shutdown(tcp::socket::shutdown_send, ec);
  char scratch[16 * 1024];
  while (!ec) std::tie(ec, n) = co_await socket.async_read_some(asio::buffer(scratch), asio::as_tuple(asio::use_awaitable));
  linger.cancel();
}

asio::awaitable<void> serve_connection(tcp::socket socket, std::shared_ptr<MediaServer::ServedState> served) {
  const auto connection = std::make_shared<Connection>(std::move(socket));
  boost::system::error_code ignored;
  connection->socket.non_blocking(true, ignored);
  // The end of a body leaves at once, not when the peer acknowledges what
  // went before it.
  connection->socket.set_option(tcp::no_delay(true), ignored);
  close_when_idle(connection, Clock::now() + kIdle);
  beast::flat_buffer buffer;
  try {
    for (;;) {
      http::request_parser<http::empty_body> parser;
      parser.header_limit(kHeaderLimit);
      connection->waiting_since = Clock::now();
      const auto [ec, n] =
          co_await http::async_read_header(connection->socket, buffer, parser, asio::as_tuple(asio::use_awaitable));
      connection->waiting_since.reset();
      if (ec) {
        if (const auto status = refusal_for(ec)) co_await refuse_and_close(connection, *status);
        break;
      }
      // A request with a body is nothing a player sends; its body is never
      // read, so neither is a trailer after it.
      if (!parser.is_done()) {
        co_await refuse_and_close(connection, http::status::bad_request);
        break;
      }
      if (!co_await answer(*connection, parser.get(), *served)) break;
    }
  } catch (...) {
    // The peer went away or the file failed: drop the connection.
  }
  connection->idle_timer.cancel();
  connection->socket.close(ignored);
}

asio::awaitable<void> accept_loop(tcp::acceptor acceptor, std::shared_ptr<MediaServer::ServedState> served) {
  for (;;) {
    auto [error, socket] = co_await accept_closed_on_exec(acceptor, acceptor.get_executor());
    if (error == asio::error::operation_aborted) co_return;
    if (error) {
      // Out of descriptors, most likely: wait a little instead of spinning.
      asio::steady_timer pause(acceptor.get_executor(), std::chrono::milliseconds(100));
      co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
      continue;
    }
    // On the accepting loop: the connection never moves to another thread.
    asio::co_spawn(acceptor.get_executor(), serve_connection(std::move(socket), served), asio::detached);
  }
}

}  // namespace

MediaServer::MediaServer(Runtime& runtime) : runtime_(runtime), served_(std::make_shared<ServedState>()) {}

MediaServer::~MediaServer() = default;

std::optional<std::string> MediaServer::start() {
  std::lock_guard lock(mutex_);
  if (started_) return start_error_;
  started_ = true;
  try {
    tcp::acceptor acceptor(runtime_.media_executor());
    const tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
    // Never handed on to the processes the web view starts: one would keep
    // the port, and a served connection, open beyond the studio's own use.
    if (const auto ec = listen_closed_on_exec(acceptor, loopback, asio::socket_base::max_listen_connections, false)) {
      throw boost::system::system_error(ec);
    }
    // A connection is handed over once its first request has arrived, so the
    // loop wakes once to accept, read and answer it, not once for the
    // connection and again for the request. One that stays silent is still
    // handed over after a few seconds, and then meets the idle limit.
    const int defer_seconds = 3;
    ::setsockopt(acceptor.native_handle(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &defer_seconds, sizeof defer_seconds);
    served_->secret = random_secret();
    served_->host = "127.0.0.1:" + std::to_string(acceptor.local_endpoint().port());
    asio::co_spawn(runtime_.media_executor(), accept_loop(std::move(acceptor), served_), asio::detached);
  } catch (const std::exception& e) {
    served_->host.clear();
    start_error_ = e.what();
  }
  return start_error_;
}

std::string MediaServer::origin() const {
  std::lock_guard lock(mutex_);
  if (!started_ || start_error_) return {};
  return "http://" + served_->host;
}

std::string MediaServer::base_url() const {
  const std::string o = origin();
  return o.empty() ? o : o + "/" + served_->secret + "/";
}

std::optional<std::string> MediaServer::allow(std::string_view rebuilt, std::string_view canonical) {
  if (auto error = start()) return error;
  served_->grants.allow(rebuilt, canonical);
  return std::nullopt;
}

}  // namespace kestrova
