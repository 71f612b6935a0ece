#pragma once
#include <boost/asio/ip/address_v4.hpp>
#include <nghttp2/nghttp2.h>

#include <chrono>
#include <cstdint>
#include <vector>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "commands/receiver/testing/wire.h"

namespace kestrova::receiver::testing_support {

/// An HTTP/2 client (prior knowledge, no TLS) on one connection to
/// 127.0.0.1 from `from`, driven step by step so that a test decides what is
/// sent when. Header names go out in lower case, as HTTP/2 wants them.
class Http2Client {
 public:
  static constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

  explicit Http2Client(std::uint16_t port,
                       boost::asio::ip::address_v4 from = boost::asio::ip::address_v4::loopback());
  ~Http2Client();
  Http2Client(const Http2Client&) = delete;

  bool connected() const { return fd_ >= 0; }

  /// Opens a stream for `request`. Only the first `body_limit` bytes of its
  /// body go out until `send_more` allows more. A request with `piece` set
  /// sends its body in DATA of at most that size and without a length.
  std::int32_t submit(const WireRequest& request, std::size_t body_limit = kAll);
  void send_more(std::int32_t stream, std::size_t body_limit = kAll);
  /// Queues bytes to go out as they are, after what the session queued so far.
  void send_raw(std::string_view bytes);

  /// Exchanges bytes until `done` holds; false when the connection ended or
  /// the server sent nothing for 30 s before that.
  bool run_until(const std::function<bool()>& done);
  /// Exchanges bytes for `time`, whatever the server does meanwhile.
  void run_for(std::chrono::milliseconds time);
  /// Runs until the stream is closed and returns its answer (status 0 when
  /// there was none).
  WireResponse exchange(std::int32_t stream);

  struct StreamState {
    WireResponse response;
    bool interim = false;  ///< the header block being read is a 1xx answer
    bool closed = false;
    std::uint32_t close_code = 0;
    std::optional<std::uint32_t> reset;  ///< the code of a RST_STREAM the server sent
    std::string body;              ///< the request body
    std::size_t body_sent = 0;
    std::size_t body_limit = kAll;
    std::size_t piece = 0;
    bool deferred = false;
  };
  const StreamState& stream(std::int32_t id) const { return streams_.at(id); }

  struct GoAway {
    std::int32_t last_stream = 0;
    std::uint32_t error = 0;
  };
  const std::optional<GoAway>& goaway() const { return goaway_; }
  /// The server closed the connection.
  bool ended() const { return ended_; }
  /// Everything queued so far went out to the socket.
  bool flushed() const { return out_.empty() && nghttp2_session_want_write(session_) == 0; }

 private:
  static ssize_t read_body(nghttp2_session*, std::int32_t stream, std::uint8_t* buffer, std::size_t length,
                           std::uint32_t* flags, nghttp2_data_source*, void* self);
  static int on_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name, std::size_t name_length,
                       const std::uint8_t* value, std::size_t value_length, std::uint8_t, void* self);
  static int on_data(nghttp2_session*, std::uint8_t, std::int32_t stream, const std::uint8_t* data, std::size_t length,
                     void* self);
  static int on_frame_recv(nghttp2_session*, const nghttp2_frame* frame, void* self);
  static int on_stream_close(nghttp2_session*, std::int32_t stream, std::uint32_t code, void* self);

  bool flush();
  /// Takes what the socket holds into the session; false once the connection ended.
  bool take_input(std::vector<char>& buffer);

  int fd_ = -1;
  nghttp2_session* session_ = nullptr;
  std::map<std::int32_t, StreamState> streams_;
  std::string out_;  ///< bytes not yet taken by the socket
  std::optional<GoAway> goaway_;
  bool ended_ = false;
};

class Http2Transport : public Transport {
 public:
  WireResponse exchange(std::uint16_t port, const WireRequest& request) override;
};

}  // namespace kestrova::receiver::testing_support
