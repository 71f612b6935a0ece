#include "commands/receiver/http2/http2_body.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrova::receiver {
namespace {

namespace asio = boost::asio;

/// One body on a single-threaded context, read one call at a time.
class BodyUnderTest {
 public:
  BodyUnderTest() : body_(io_.get_executor(), std::nullopt, std::chrono::seconds(60), quiet_link()) {}

  /// Starts a read into a buffer of `size` bytes and runs until it waits.
  void start_read(std::size_t size) {
    buffer_.assign(size, '\0');
    result_.reset();
    asio::co_spawn(
        io_, [this]() -> asio::awaitable<void> { result_ = co_await body_.read(buffer_); }, asio::detached);
    poll();
  }
  void arrive(const std::string& bytes) {
    body_.arrive(bytes);
    poll();
  }
  void release(std::size_t size) {
    body_.release(size);
    poll();
  }
  void end() {
    body_.end();
    poll();
  }
  void gather(std::chrono::milliseconds linger) { body_.gather(linger); }
  /// Lets time pass until the read has returned (at most `most`).
  void wait_for_result(std::chrono::milliseconds most) {
    const auto until = std::chrono::steady_clock::now() + most;
    while (!result_ && std::chrono::steady_clock::now() < until) {
      io_.restart();
      io_.run_one_for(most);
    }
  }
  /// What the connection sees of a waiting read: room left in its buffer, and whether it is full.
  std::size_t room() const { return body_.room(); }
  bool full() const { return body_.full(); }
  bool filling() const { return body_.filling(); }
  /// What the read returned, once it has.
  std::optional<std::string> taken() const {
    if (!result_) return std::nullopt;
    return buffer_.substr(0, result_->size);
  }

 private:
  /// Runs what is ready. The context stops whenever it runs out of work (a
  /// read that waits without a timer is no work of its own); go on with it.
  void poll() {
    io_.restart();
    io_.poll();
  }
  static Http2Body::Link quiet_link() {
    return {[](std::size_t) {}, [](std::size_t) {}, [] {}, [](std::size_t) {}};
  }

  asio::io_context io_;
  Http2Body body_;
  std::string buffer_;
  std::optional<BodyRead> result_;
};

TEST(Http2Body, AReaderStillStoringEarlierBytesIsWokenForAFullBufferOrOnceThoseAreStored) {
  BodyUnderTest body;
  // Nothing taken yet: the first bytes are handed on as they come, so the
  // connection must not hold them back to gather more.
  body.start_read(100);
  EXPECT_FALSE(body.filling());
  body.arrive("0123456789");
  EXPECT_EQ(body.taken(), "0123456789");

  // Those ten are stored: again nothing in the works.
  body.release(10);
  body.start_read(100);
  body.arrive(std::string(30, 'a'));
  EXPECT_EQ(body.taken(), std::string(30, 'a'));

  // Thirty in the works: a part waits until the buffer is full, and the
  // connection may gather the rest before it reads...
  body.start_read(100);
  EXPECT_TRUE(body.filling());
  body.arrive(std::string(40, 'b'));
  EXPECT_EQ(body.taken(), std::nullopt);
  EXPECT_EQ(body.room(), 60u);
  EXPECT_TRUE(body.filling());
  body.arrive(std::string(60, 'c'));
  EXPECT_EQ(body.taken(), std::string(40, 'b') + std::string(60, 'c'));
  // A read that has returned leaves no room behind for the connection to fill.
  EXPECT_EQ(body.room(), 0u);
  EXPECT_FALSE(body.full());
  EXPECT_FALSE(body.filling());

  // ...or until everything taken before it is stored.
  body.start_read(100);
  body.arrive("dd");
  EXPECT_EQ(body.taken(), std::nullopt);
  body.release(30);
  EXPECT_EQ(body.taken(), std::nullopt);
  body.release(100);
  EXPECT_EQ(body.taken(), "dd");
}

TEST(Http2Body, AGatheringReaderTakesWhatComesUntilItsBufferIsFullTheBodyEndsOrTheSenderPauses) {
  BodyUnderTest body;
  // Long beside the steps between the checks below, so that a busy machine
  // pausing this thread does not end a wait early.
  const std::chrono::milliseconds linger = std::chrono::seconds(2);
  body.gather(linger);
  // Small frames one after another make one piece, not one each.
  body.start_read(100);
  body.arrive(std::string(10, 'a'));
  body.arrive(std::string(50, 'b'));
  EXPECT_EQ(body.taken(), std::nullopt);
  body.arrive(std::string(60, 'c'));
  EXPECT_EQ(body.taken(), std::string(10, 'a') + std::string(50, 'b') + std::string(40, 'c'));
  body.release(100);

  // The rest that arrived is taken first; a sender that stops is seen once it has paused.
  body.start_read(100);
  EXPECT_EQ(body.taken(), std::nullopt);
  body.arrive(std::string(5, 'd'));
  const auto paused = std::chrono::steady_clock::now();
  body.wait_for_result(std::chrono::seconds(30));
  EXPECT_EQ(body.taken(), std::string(20, 'c') + std::string(5, 'd'));
  EXPECT_GE(std::chrono::steady_clock::now() - paused, linger);
  body.release(25);

  // The end hands on at once what came before it.
  body.start_read(100);
  body.arrive("xyz");
  EXPECT_EQ(body.taken(), std::nullopt);
  body.end();
  EXPECT_EQ(body.taken(), "xyz");
}

}  // namespace
}  // namespace kestrova::receiver
