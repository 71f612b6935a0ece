#include "commands/receiver/http1/http1_body.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace kestrova::receiver {

namespace asio = boost::asio;
namespace http = boost::beast::http;

namespace {
constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);
}  // namespace

Http1Body::Http1Body(boost::beast::tcp_stream& stream, boost::beast::flat_buffer& buffer, Parser& parser,
                     const ConnectionLimits& limits, bool expects_continue)
    : stream_(stream),
      buffer_(buffer),
      parser_(parser),
      limits_(limits),
      expects_continue_(expects_continue),
      watermark_(stream.socket()) {
  if (!parser_.is_done() && !parser_.chunked() && parser_.content_length()) {
    length_ = *parser_.content_length();
    remaining_ = length_;
  }
}

Http1Body::~Http1Body() {
  // The connection's next reads wait for a first byte again.
  watermark_.wake_for_first_byte();
}

std::optional<std::uint64_t> Http1Body::announced_length() const {
  const auto length = parser_.content_length();
  if (!length) return std::nullopt;
  return *length;
}

asio::awaitable<void> Http1Body::ask_for_body() {
  if (!expects_continue_ || continue_sent_) co_return;
  // The request passed every check made before its body: ask for it.
  continue_sent_ = true;
  http::response<http::empty_body> go_on{http::status::continue_, 11};
  arm_timer();
  auto [ec, n] = co_await http::async_write(stream_, go_on, kAwait);
  stream_.expires_never();
  if (ec) failure_ = ec.message();
}

void Http1Body::arm_timer() {
  const auto idle = std::chrono::steady_clock::now() + limits_.body_idle_timeout;
  stream_.expires_at(deadline_ ? std::min(idle, *deadline_) : idle);
}

bool Http1Body::socket_has_bytes() {
  boost::system::error_code ec;
  return stream_.socket().available(ec) > 0 && !ec;
}

asio::awaitable<std::size_t> Http1Body::read_counted(std::span<char> into) {
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), *remaining_));
  // Bytes that arrived with the header come first.
  std::size_t filled = std::min(wanted, buffer_.size());
  std::memcpy(into.data(), buffer_.data().data(), filled);
  buffer_.consume(filled);
  bool paused = false;  ///< a gathering wait ended without enough more
  while (failure_.empty() && filled < wanted) {
    // What already arrived is taken right here: an asynchronous read would
    // cost a round through the event loop, and its threads, for every piece.
    const auto room = into.subspan(filled, wanted - filled);
    boost::system::error_code ec;
    std::size_t n = take_arrived(room, ec);
    if (ec == asio::error::would_block) {
      if (filled > 0) {
        ec = {};
        if (paused || linger_ == std::chrono::milliseconds::zero()) break;  // hand on what came
        // Whatever the wait's end, take what arrived during it.
        paused = !co_await bytes_within(linger_, room.size());
        continue;
      }
      watermark_.wake_for_first_byte();
      arm_timer();
      std::tie(ec, n) = co_await stream_.async_read_some(asio::buffer(room.data(), room.size()), kAwait);
      stream_.expires_never();
    }
    filled += n;
    if (ec) failure_ = ec.message();
  }
  *remaining_ -= filled;
  co_return filled;
}

asio::awaitable<bool> Http1Body::bytes_within(std::chrono::milliseconds linger, std::size_t wanted) {
  // The stream's own timer would close the socket when it fires; this one
  // only ends the wait. Both run on the connection's strand.
  auto& socket = stream_.socket();
  // Any read that waits for a first byte lowers the watermark again before it waits.
  watermark_.wake_for_rest(wanted);
  asio::steady_timer timer(socket.get_executor(), linger);
  auto waiting = std::make_shared<bool>(true);
  timer.async_wait([&socket, waiting](const boost::system::error_code& ec) {
    // Once the wait is over the socket may be gone, or busy with a read.
    if (!ec && *waiting) socket.cancel();
  });
  auto [ec] = co_await socket.async_wait(asio::socket_base::wait_read, kAwait);
  *waiting = false;
  timer.cancel();
  co_return !ec;
}

std::size_t Http1Body::take_arrived(std::span<char> into, boost::system::error_code& ec) {
  // Past the deadline only the timed read below may run, which ends the body.
  if (deadline_ && std::chrono::steady_clock::now() >= *deadline_) {
    ec = asio::error::would_block;
    return 0;
  }
  auto& socket = stream_.socket();
  if (!socket.non_blocking()) socket.non_blocking(true, ec);
  if (ec) return 0;
  return socket.read_some(asio::buffer(into.data(), into.size()), ec);
}

asio::awaitable<std::size_t> Http1Body::read_chunked(std::span<char> into) {
  std::size_t filled = 0;
  while (failure_.empty() && filled < into.size() && !parser_.is_done() && (filled == 0 || socket_has_bytes())) {
    auto& body = parser_.get().body();
    body.data = into.data() + filled;
    body.size = into.size() - filled;
    body.more = true;
    arm_timer();
    auto [ec, n] = co_await http::async_read_some(stream_, buffer_, parser_, kAwait);
    stream_.expires_never();
    filled = into.size() - body.size;
    if (ec && ec != http::error::need_buffer) fail(ec);
  }
  co_return filled;
}

void Http1Body::fail(const boost::system::error_code& ec) {
  if (parser_.trailer_refused()) {
    failure_ = "trailer fields are not accepted";
  } else if (ec == http::error::buffer_overflow) {
    // Only a chunk-size line or a trailer is kept whole while it arrives.
    failure_ = "a chunk line or trailer longer than the header limit";
  } else {
    failure_ = ec.message();
  }
}

asio::awaitable<BodyRead> Http1Body::read(std::span<char> into) {
  if (!failure_.empty()) co_return BodyRead{0, false, failure_};
  if (finished()) co_return BodyRead{0, true, {}};
  co_await ask_for_body();
  const std::size_t filled = length_ ? co_await read_counted(into) : co_await read_chunked(into);
  if (filled > 0) co_return BodyRead{filled, false, {}};
  if (!failure_.empty()) co_return BodyRead{0, false, failure_};
  co_return BodyRead{0, true, {}};
}

bool Http1Body::drop_arrived_rest() {
  // The connection reads next: its answer's last reads, or the next request.
  watermark_.wake_for_first_byte();
  if (finished()) return true;
  if (!failure_.empty() || (expects_continue_ && !continue_sent_)) return false;
  if (length_) {
    if (buffer_.size() < *remaining_) return false;
    buffer_.consume(static_cast<std::size_t>(*remaining_));
    *remaining_ = 0;
    return true;
  }
  // Chunked: run the parser over what is in the buffer, reading nothing.
  std::array<char, 16 * 1024> scratch;
  while (!parser_.is_done() && buffer_.size() > 0) {
    auto& body = parser_.get().body();
    body.data = scratch.data();
    body.size = scratch.size();
    body.more = true;
    boost::system::error_code ec;
    const std::size_t used = parser_.put(buffer_.data(), ec);
    buffer_.consume(used);
    if (ec && ec != http::error::need_buffer) return false;
    if (used == 0 && !ec) break;
  }
  return parser_.is_done();
}

}  // namespace kestrova::receiver
