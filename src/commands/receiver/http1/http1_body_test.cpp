#include "commands/receiver/http1/http1_body.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrova::receiver {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

/// A body of 30 bytes announced by its length, read on one thread while
/// the test sends its parts from the peer's end of a loopback connection.
class Http1BodyUnderTest {
 public:
  Http1BodyUnderTest() {
    tcp::acceptor acceptor(io_, {asio::ip::make_address("127.0.0.1"), 0});
    peer_.connect(acceptor.local_endpoint());
    stream_.emplace(acceptor.accept());
    send("PUT /v1/file/a?offset=0 HTTP/1.1\r\nHost: x\r\nContent-Length: 30\r\n\r\n0123456789");
    boost::beast::http::read_header(*stream_, buffer_, parser_);
    body_.emplace(*stream_, buffer_, parser_, limits_, false);
  }

  void send(const std::string& bytes) { asio::write(peer_, asio::buffer(bytes)); }
  void gather(std::chrono::milliseconds linger) { body_->gather(linger); }
  void start_read(std::size_t size) {
    into_.assign(size, '\0');
    result_.reset();
    asio::co_spawn(
        io_, [this]() -> asio::awaitable<void> { result_ = co_await body_->read(into_); }, asio::detached);
  }
  /// Runs for `time`, or until the read has returned.
  void run_for(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    while (!result_ && std::chrono::steady_clock::now() < until) {
      io_.restart();
      io_.run_one_until(until);
    }
  }
  /// The connection goes on without the body.
  void end_body() { body_.reset(); }
  /// Whether the socket shows the peer's `bytes` as readable within `time`,
  /// as the connection's wait for its next request does.
  bool readable_after_sending(const std::string& bytes, std::chrono::milliseconds time) {
    send(bytes);
    bool ready = false;
    stream_->socket().async_wait(tcp::socket::wait_read, [&ready](boost::system::error_code ec) { ready = !ec; });
    const auto until = std::chrono::steady_clock::now() + time;
    while (!ready && std::chrono::steady_clock::now() < until) {
      io_.restart();
      io_.run_one_until(until);
    }
    stream_->socket().cancel();
    io_.restart();
    io_.poll();
    return ready;
  }
  std::optional<std::string> taken() const {
    if (!result_) return std::nullopt;
    return into_.substr(0, result_->size);
  }

 private:
  asio::io_context io_;
  tcp::socket peer_{io_};
  std::optional<boost::beast::tcp_stream> stream_;
  boost::beast::flat_buffer buffer_;
  Http1Parser parser_;
  ConnectionLimits limits_;
  std::optional<Http1Body> body_;
  std::string into_;
  std::optional<BodyRead> result_;
};

TEST(Http1Body, AGatheringReadTakesWhatComesUntilItsBufferIsFullOrTheSenderPauses) {
  Http1BodyUnderTest body;
  // Long beside the few milliseconds between the steps below, so that a
  // busy machine pausing this thread does not end the wait early.
  body.gather(std::chrono::seconds(2));
  // What came with the header and a part sent a little later make one piece.
  body.start_read(100);
  body.run_for(std::chrono::milliseconds(20));
  EXPECT_EQ(body.taken(), std::nullopt);
  body.send("abcdefghij");
  body.run_for(std::chrono::milliseconds(20));
  EXPECT_EQ(body.taken(), std::nullopt);
  // The sender pauses: what came is handed on.
  body.run_for(std::chrono::seconds(30));
  EXPECT_EQ(body.taken(), "0123456789abcdefghij");

  // The end of the body hands on at once: a read that waited for the
  // linger would still be waiting when the run ends.
  body.gather(std::chrono::minutes(10));
  body.start_read(100);
  body.send("ABCDEFGHIJ");
  body.run_for(std::chrono::seconds(30));
  EXPECT_EQ(body.taken(), "ABCDEFGHIJ");
}

TEST(Http1Body, TheConnectionWakesForAFewBytesOnceAGatheringBodyIsDone) {
  Http1BodyUnderTest body;
  body.gather(std::chrono::milliseconds(50));
  // The read waits in vain for the rest of its buffer.
  body.start_read(100);
  body.run_for(std::chrono::seconds(30));
  ASSERT_EQ(body.taken(), "0123456789");
  // A few bytes (the next request's first) wake the connection.
  body.end_body();
  EXPECT_TRUE(body.readable_after_sending("abc", std::chrono::seconds(30)));
}

}  // namespace
}  // namespace kestrova::receiver
