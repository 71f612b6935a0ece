#pragma once
#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/receiver/http2/wakeup.h"
#include "commands/receiver/protocol/exchange.h"

namespace kestrova::receiver {

/// The body of one HTTP/2 request: DATA as it arrives, read into the
/// caller's buffer. Lives on its connection's strand.
///
/// Credit works at two levels. A stream starts with a small window, since
/// its body may be held in memory before any token is checked; the request
/// widens it once it has room (`allow_ahead`). The stream's window gets back
/// only what the request released (an upload's bytes once written and
/// hashed), so a slow disk holds the peer back and a stream never holds more
/// than its window.
/// The connection's window gets back whatever left this body's queue: with
/// many streams each holding part of a piece, crediting the connection only
/// on release would let the partial pieces use up its window while no piece
/// is complete, and every stream would wait forever. What the queues hold
/// together stays within the connection's window.
class Http2Body final : public BodyReader {
 public:
  /// How the body gives credit back and asks for its bytes.
  struct Link {
    std::function<void(std::size_t)> credit_connection;
    std::function<void(std::size_t)> credit_stream;
    /// Called at the first read: the request passed the checks before its body.
    std::function<void()> ask;
    /// Widens the stream's window to `size` (at most the limit for a stream).
    std::function<void(std::size_t)> allow_ahead;
  };

  Http2Body(const boost::asio::any_io_executor& executor, std::optional<std::uint64_t> announced,
            std::chrono::milliseconds idle_timeout, Link link);

  /// Waits for at least one byte, and takes all that arrived by the time the
  /// reader resumes (up to the size of `into`): bytes are handed on as they
  /// come, not held back until a buffer is full. A reader that gives bytes
  /// back as it stores them and still has some of them in the works is
  /// woken only once its buffer is full or the earlier bytes are stored: it
  /// has nothing to gain from a part, and every part it takes costs it a
  /// round through its workers.
  boost::asio::awaitable<BodyRead> read(std::span<char> into) override;
  std::optional<std::uint64_t> announced_length() const override { return announced_; }
  void release(std::size_t size) override;
  void allow_ahead(std::size_t size) override { link_.allow_ahead(size); }
  void must_end_by(std::chrono::steady_clock::time_point deadline) override { deadline_ = deadline; }
  void gather(std::chrono::milliseconds linger) override { linger_ = linger; }

  // From the connection.
  void arrive(std::span<const char> bytes);
  void end();
  /// No more bytes will come; ignored once the body ended.
  void fail(std::string why);
  /// The request has its answer: what is queued and what still comes is
  /// dropped and credited at once, so other streams are not starved.
  void discard();

  /// Room left in the buffer of a read that waits for bytes (0: none waits).
  std::size_t room() const { return waiting_.size() - waiting_filled_; }
  /// That room itself: bytes read into its start and then handed to
  /// `arrive` are not copied again.
  std::span<char> free_room() const { return waiting_.subspan(waiting_filled_); }
  /// A read waits whose buffer is already full: it only needs to resume.
  bool full() const { return !waiting_.empty() && waiting_filled_ == waiting_.size(); }
  /// A waiting read is woken only once its buffer is full (or after a
  /// while): it gathers a piece, or its earlier bytes are still being
  /// stored (see `read`). Reading a frame at a time for it gains nothing.
  bool filling() const { return room() > 0 && (filling_ || busy()); }

 private:
  std::size_t take_queued(std::span<char> into);
  /// Bytes the reader took are still being stored.
  bool busy() const { return released_ > 0 && released_ < handed_; }
  /// Waits a while for a read's buffer to fill further; `filled` bytes are
  /// in it already.
  boost::asio::awaitable<std::size_t> fill_more(std::span<char> into, std::size_t filled);

  std::optional<std::uint64_t> announced_;
  std::chrono::milliseconds idle_timeout_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::chrono::milliseconds linger_{0};
  /// A read that has bytes waits for its buffer to fill (see `gather`).
  bool filling_ = false;
  Link link_;
  Wakeup news_;

  std::deque<std::vector<char>> queue_;
  std::size_t front_taken_ = 0;  ///< bytes of the queue's first block already read
  std::span<char> waiting_;      ///< the buffer of a read that waits for bytes
  std::size_t waiting_filled_ = 0;
  std::uint64_t arrivals_ = 0;
  std::uint64_t handed_ = 0;    ///< bytes the reader took
  std::uint64_t released_ = 0;  ///< bytes the reader gave back
  bool asked_ = false;
  bool ended_ = false;
  bool discarding_ = false;
  std::string failure_;
};

}  // namespace kestrova::receiver
