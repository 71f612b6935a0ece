#include "commands/receiver/http2/http2_body.h"

#include <algorithm>
#include <cstring>

namespace kestrova::receiver {

Http2Body::Http2Body(const boost::asio::any_io_executor& executor, std::optional<std::uint64_t> announced,
                     std::chrono::milliseconds idle_timeout, Link link)
    : announced_(announced), idle_timeout_(idle_timeout), link_(std::move(link)), news_(executor) {}

boost::asio::awaitable<BodyRead> Http2Body::read(std::span<char> into) {
  if (!std::exchange(asked_, true)) link_.ask();
  std::size_t filled = take_queued(into);
  while (filled == 0 && !ended_ && failure_.empty()) {
    auto wait = idle_timeout_;
    if (deadline_) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now());
      if (left <= std::chrono::milliseconds::zero()) {
        failure_ = "the body stalled";
        break;
      }
      wait = std::min(wait, left);
    }
    waiting_ = into;
    waiting_filled_ = filled;
    const auto seen = arrivals_;
    const bool news = co_await news_.wait(wait);
    filled = waiting_filled_;
    waiting_ = {};
    waiting_filled_ = 0;
    // A trickle of bytes is not a stall: only a whole wait without any is.
    if (!news && arrivals_ == seen && filled == 0 && !ended_ && failure_.empty()) {
      failure_ = "the body stalled";
    }
  }
  if (filled > 0 && linger_ > std::chrono::milliseconds::zero()) filled = co_await fill_more(into, filled);
  handed_ += filled;
  if (filled > 0) co_return BodyRead{filled, false, {}};
  if (!failure_.empty()) co_return BodyRead{0, false, failure_};
  co_return BodyRead{0, true, {}};
}

boost::asio::awaitable<std::size_t> Http2Body::fill_more(std::span<char> into, std::size_t filled) {
  while (filled < into.size() && !ended_ && failure_.empty()) {
    filled += take_queued(into.subspan(filled));
    if (filled == into.size()) break;
    waiting_ = into;
    waiting_filled_ = filled;
    filling_ = true;
    const auto seen = arrivals_;
    const bool news = co_await news_.wait(linger_);
    filled = waiting_filled_;
    waiting_ = {};
    waiting_filled_ = 0;
    filling_ = false;
    if (!news && arrivals_ == seen) break;  // the sender paused: hand on what came
  }
  co_return filled;
}

void Http2Body::release(std::size_t size) {
  const bool was_busy = busy();
  released_ += size;
  link_.credit_stream(size);
  // Stored up to here: a part that waits is better taken now than never.
  if (!filling_ && was_busy && !busy() && waiting_filled_ > 0 && waiting_filled_ < waiting_.size()) news_.notify();
}

void Http2Body::arrive(std::span<const char> bytes) {
  ++arrivals_;
  if (discarding_) {
    link_.credit_connection(bytes.size());
    return;
  }
  if (!waiting_.empty()) {
    // Straight into the waiting reader's buffer: no copy through the queue.
    const std::size_t n = std::min(bytes.size(), waiting_.size() - waiting_filled_);
    char* const to = waiting_.data() + waiting_filled_;
    // Bytes read straight into place need no copy; bytes read into the room
    // further on (an earlier part was never handed on) are moved down.
    if (bytes.data() != to) std::memmove(to, bytes.data(), n);
    const bool first = waiting_filled_ == 0 && n > 0;
    waiting_filled_ += n;
    // The reader resumes only after the connection has handed over all it
    // read from the socket, so the rest of that read still joins this piece.
    const bool full = n > 0 && waiting_filled_ == waiting_.size();
    if ((filling_ || busy()) ? full : first) news_.notify();
    link_.credit_connection(n);
    bytes = bytes.subspan(n);
  }
  if (!bytes.empty()) queue_.emplace_back(bytes.begin(), bytes.end());
}

void Http2Body::end() {
  ended_ = true;
  news_.notify();
}

void Http2Body::fail(std::string why) {
  if (ended_ || !failure_.empty()) return;
  failure_ = std::move(why);
  news_.notify();
}

void Http2Body::discard() {
  discarding_ = true;
  std::size_t queued = 0;
  for (const auto& block : queue_) queued += block.size();
  queue_.clear();
  link_.credit_connection(queued - front_taken_);
  front_taken_ = 0;
}

std::size_t Http2Body::take_queued(std::span<char> into) {
  std::size_t filled = 0;
  while (filled < into.size() && !queue_.empty()) {
    const auto& block = queue_.front();
    const std::size_t n = std::min(into.size() - filled, block.size() - front_taken_);
    std::memcpy(into.data() + filled, block.data() + front_taken_, n);
    filled += n;
    front_taken_ += n;
    if (front_taken_ == block.size()) {
      queue_.pop_front();
      front_taken_ = 0;
    }
  }
  link_.credit_connection(filled);
  return filled;
}

}  // namespace kestrova::receiver
