#pragma once
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/receiver/http2/direct_read.h"
#include "commands/receiver/http2/http2_body.h"
#include "commands/receiver/http2/http2_session.h"
#include "commands/receiver/http2/wakeup.h"
#include "commands/receiver/protocol/router.h"
#include "commands/receiver/server/receive_watermark.h"
#include "commands/receiver/server/served_connection.h"

namespace kestrova::receiver {

class ReceiverServer;

/// One accepted connection that opened with the HTTP/2 preface. Moves bytes
/// between the socket and the nghttp2 session, and serves each request
/// stream as a task of its own through the router; every decision about a
/// request is the router's, as over HTTP/1.1.
///
/// Everything runs on the connection's strand: the reading and the writing
/// loop, the idle watch and the request tasks, so the session is never
/// touched from two threads.
class Http2Connection : public ServedConnection,
                        public std::enable_shared_from_this<Http2Connection>,
                        private Http2Session::Events {
 public:
  /// `socket` must run on a strand of its own; `first_bytes` (the preface)
  /// were read from it before, to learn the protocol. Until `standing`
  /// shows the token the peer gets a few streams and a narrow window.
  Http2Connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<ReceiverServer> server,
                  std::shared_ptr<PeerStanding> standing, std::string_view first_bytes);

  /// Leaves the open connections even when its work ended by an exception.
  ~Http2Connection() override;

  void start();
  /// GOAWAY naming the last stream taken; the open streams are served to
  /// their end, then the connection closes.
  void stop() override;
  void make_room() override;

 private:
  /// One stream's request: its head and its body as it arrives.
  struct StreamRequest {
    Http2RequestHead head;
    std::unique_ptr<Http2Body> body;
  };

  // Http2Session::Events
  void request(std::int32_t stream, Http2RequestHead head) override;
  void body_data(std::int32_t stream, std::span<const char> bytes) override;
  void body_end(std::int32_t stream) override;
  void stream_closed(std::int32_t stream) override;

  boost::asio::awaitable<void> read_loop();
  boost::asio::awaitable<void> write_loop();
  boost::asio::awaitable<void> watch_idle();
  boost::asio::awaitable<void> serve(std::int32_t stream, std::shared_ptr<StreamRequest> stream_request);
  /// Nothing more will be written: the session is through, or the
  /// connection winds down and no request is left.
  bool finished() const;
  /// How much to read from the socket next.
  std::size_t read_size() const;
  /// Reads what has arrived, without waiting: a waiting reader's DATA
  /// straight into its buffer where the frames allow it (`direct` set), the
  /// rest into `buffer`.
  std::size_t read_arrived(std::vector<char>& buffer, bool& direct, boost::system::error_code& ec);
  bool a_reader_is_full() const;
  /// Room left in the buffers of reads that gather their pieces (0: none).
  std::size_t gathering_room() const;
  /// Waits until `wanted` bytes, or a good part of them, wait in the socket,
  /// or a short while passed: a sender that trickles wakes the connection a
  /// few times per piece, not for each of its segments.
  boost::asio::awaitable<void> wait_for_more(std::size_t wanted);
  void wake_writer() { write_wanted_.notify(); }
  void end_if_done();
  /// The peer showed the token: it gets the streams and the window of the phone.
  void open_up();

  boost::asio::ip::tcp::socket socket_;
  ReceiveWatermark watermark_{socket_};
  const std::shared_ptr<ReceiverServer> server_;
  const std::shared_ptr<const Router> router_;
  const std::shared_ptr<PeerStanding> standing_;
  std::string first_bytes_;
  Http2Session session_;
  DirectRead direct_;
  BodyMemory::Share memory_;
  /// Requests whose task runs, by stream.
  std::unordered_map<std::int32_t, std::shared_ptr<StreamRequest>> requests_;
  Wakeup write_wanted_;
  Wakeup write_done_;
  boost::asio::steady_timer idle_timer_;
  bool writing_ = false;
  bool reading_done_ = false;
  bool writing_done_ = false;
  bool stopping_ = false;
  bool closing_ = false;  ///< give up on open requests: the session failed or sat idle
  bool ended_ = false;
  bool opened_up_ = false;
};

}  // namespace kestrova::receiver
