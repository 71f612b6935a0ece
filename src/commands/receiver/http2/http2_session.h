#pragma once
#include <nghttp2/nghttp2.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "commands/receiver/protocol/exchange.h"
#include "commands/receiver/server/connection_limits.h"

namespace kestrova::receiver {

/// A request's head as it arrived over HTTP/2.
struct Http2RequestHead {
  std::string method;
  std::string target;  ///< the ":path" pseudo-header: path and query as sent
  HeaderList headers;  ///< the regular fields; names arrive in lower case
  std::optional<std::uint64_t> content_length;
  bool body_ended = false;  ///< the head ended the stream: there is no body
  /// Not 0: refused before any route sees it, as HTTP/1.1's parser refuses
  /// the same head (400 for a field value it does not accept, 431 for a
  /// header beyond the limit).
  unsigned refusal = 0;
};

/// The nghttp2 server session of one connection, without the socket: bytes
/// in, bytes out, and the requests they carry. Flow control is manual: the
/// peer may send more only for what `credit_*` gives back.
class Http2Session {
 public:
  /// What the session reports while it takes bytes in. Called from inside
  /// `receive`; a handler must not feed the session again from there.
  class Events {
   public:
    virtual ~Events() = default;
    virtual void request(std::int32_t stream, Http2RequestHead head) = 0;
    virtual void body_data(std::int32_t stream, std::span<const char> bytes) = 0;
    virtual void body_end(std::int32_t stream) = 0;
    /// The stream is gone: answered, reset by either side, or refused.
    virtual void stream_closed(std::int32_t stream) = 0;
  };

  /// Queues the server's settings for a peer that has not shown the token
  /// (few streams, the protocol's starting connection window); nothing is
  /// reported to `events` before the first `receive`.
  Http2Session(Events& events, const ConnectionLimits& limits);
  ~Http2Session();
  Http2Session(const Http2Session&) = delete;
  Http2Session& operator=(const Http2Session&) = delete;

  /// Takes bytes from the peer, preface included; false when the session
  /// cannot go on (what the peer is to learn of it is queued).
  bool receive(std::span<const char> bytes);
  /// Moves frames waiting to be sent to the end of `out`, until `out` holds
  /// about `limit` bytes; false when the session failed.
  bool take_output(std::string& out, std::size_t limit);
  /// False once both sides are done: GOAWAY went out or came in and no
  /// stream is left open.
  bool wants_read() const;
  bool wants_write() const;

  /// Sends the whole answer of a request. When the peer is still sending its
  /// body then, the stream is reset with NO_ERROR once the answer is out, so
  /// the peer stops and still takes the answer as complete.
  void answer(std::int32_t stream, const Response& response, bool head);
  /// An interim "100" answer, for a request that waits for one.
  void send_continue(std::int32_t stream);
  /// Gives back flow-control credit for bytes of a stream's body, at the
  /// connection's level and at the stream's, each when its own time comes.
  void credit_connection(std::size_t bytes);
  void credit_stream(std::int32_t stream, std::size_t bytes);
  /// What the peer may send on a stream ahead of the credit given back, in
  /// all; a wider window goes out as a WINDOW_UPDATE.
  void set_stream_window(std::int32_t stream, std::uint32_t size);
  /// GOAWAY naming the last stream taken: streams up to it are served to
  /// their end, later ones are refused.
  void go_away();
  /// The peer showed the token: queues the settings that let it open as
  /// many streams as the limits allow, and widens the connection's window.
  void open_up();

 private:
  struct Stream {
    Http2RequestHead head;
    std::size_t header_bytes = 0;
    std::string answer_body;
    std::size_t answer_sent = 0;
    std::uint32_t window = 0;  ///< the window the request asked for; 0: the initial one
  };

  static int on_begin_headers(nghttp2_session*, const nghttp2_frame* frame, void* self);
  static int on_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name, std::size_t name_length,
                       const std::uint8_t* value, std::size_t value_length, std::uint8_t flags, void* self);
  static int on_invalid_header(nghttp2_session*, const nghttp2_frame* frame, const std::uint8_t* name,
                               std::size_t name_length, const std::uint8_t* value, std::size_t value_length,
                               std::uint8_t flags, void* self);
  static int on_frame_recv(nghttp2_session*, const nghttp2_frame* frame, void* self);
  static int on_data_chunk_recv(nghttp2_session*, std::uint8_t flags, std::int32_t stream, const std::uint8_t* data,
                                std::size_t length, void* self);
  static int on_frame_send(nghttp2_session*, const nghttp2_frame* frame, void* self);
  static int on_stream_close(nghttp2_session*, std::int32_t stream, std::uint32_t error_code, void* self);
  static ssize_t read_answer(nghttp2_session*, std::int32_t stream, std::uint8_t* buffer, std::size_t length,
                             std::uint32_t* flags, nghttp2_data_source* source, void* self);

  /// The head being received on `frame`'s stream, if it is a request's.
  Stream* request_stream(const nghttp2_frame* frame);
  /// Counts a field against the header limit; false once beyond it.
  bool count_field(Stream& stream, std::size_t name_length, std::size_t value_length);

  Events& events_;
  const std::uint32_t header_limit_;
  const std::uint32_t max_streams_;
  const std::uint32_t connection_window_;
  nghttp2_session* session_ = nullptr;
  std::unordered_map<std::int32_t, Stream> streams_;
};

}  // namespace kestrova::receiver
