#pragma once
#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "commands/receiver/http1/http1_parser.h"

#include <chrono>
#include <optional>
#include <string>

#include "commands/receiver/protocol/exchange.h"
#include "commands/receiver/server/connection_limits.h"
#include "commands/receiver/server/receive_watermark.h"

namespace kestrova::receiver {

/// The body of one HTTP/1.1 request, read straight into the caller's buffer.
class Http1Body final : public BodyReader {
 public:
  using Parser = Http1Parser;

  /// `parser` has read the request's header from `stream` through `buffer`.
  Http1Body(boost::beast::tcp_stream& stream, boost::beast::flat_buffer& buffer, Parser& parser,
            const ConnectionLimits& limits, bool expects_continue);
  ~Http1Body() override;
  Http1Body(const Http1Body&) = delete;
  Http1Body& operator=(const Http1Body&) = delete;

  /// Waits for at least one byte and adds what the socket already holds, up
  /// to the size of `into`: bytes that came are handed on without waiting
  /// for more, and a fast sender still gives large pieces.
  boost::asio::awaitable<BodyRead> read(std::span<char> into) override;
  std::optional<std::uint64_t> announced_length() const override;
  void must_end_by(std::chrono::steady_clock::time_point deadline) override { deadline_ = deadline; }
  void gather(std::chrono::milliseconds linger) override { linger_ = linger; }

  /// Drops an unread rest that has already arrived whole, without waiting
  /// for a byte; false when the body is not at its end after that (its rest
  /// is still on its way, it is broken, or it was never sent for because the
  /// peer waits for "100 Continue").
  bool drop_arrived_rest();

 private:
  bool finished() const { return length_ ? *remaining_ == 0 : parser_.is_done(); }
  /// Bounds the next socket operation by the idle wait and the deadline.
  void arm_timer();
  boost::asio::awaitable<void> ask_for_body();
  /// Bytes wait in the socket, so a read would not block.
  bool socket_has_bytes();
  /// What the socket holds already, up to the size of `into`, without
  /// waiting: `would_block` when it holds nothing.
  std::size_t take_arrived(std::span<char> into, boost::system::error_code& ec);
  /// Whether bytes arrive within `linger`; waits for them, reads none. A
  /// wait for `wanted` bytes more wakes for a good part of them, not for each
  /// segment of a sender that trickles.
  boost::asio::awaitable<bool> bytes_within(std::chrono::milliseconds linger, std::size_t wanted);
  boost::asio::awaitable<std::size_t> read_counted(std::span<char> into);
  boost::asio::awaitable<std::size_t> read_chunked(std::span<char> into);
  void fail(const boost::system::error_code& ec);

  boost::beast::tcp_stream& stream_;
  boost::beast::flat_buffer& buffer_;
  Parser& parser_;
  const ConnectionLimits& limits_;
  const bool expects_continue_;
  bool continue_sent_ = false;
  std::string failure_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::chrono::milliseconds linger_{0};
  ReceiveWatermark watermark_;
  /// A body of announced length is read straight from the socket into the
  /// caller's buffer, in large reads; the parser only decodes chunked bodies.
  std::optional<std::uint64_t> length_;
  std::optional<std::uint64_t> remaining_;
};

}  // namespace kestrova::receiver
