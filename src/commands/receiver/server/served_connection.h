#pragma once
#include <atomic>
#include <chrono>
#include <optional>

namespace kestrova::receiver {

/// A connection as the server sees it, whatever protocol it speaks: something
/// to wind down when the receiver stops, or to make room for a newcomer.
class ServedConnection {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~ServedConnection() = default;
  /// Takes no further request: an idle connection closes at once, a request
  /// in progress runs to its answer first. Callable from any thread.
  virtual void stop() = 0;

  /// Since when the connection has waited for a request it has not yet
  /// received whole; nothing while it serves one. Callable from any thread.
  std::optional<Clock::time_point> waiting_since() const {
    const auto since = waiting_since_.load();
    if (since == kServing) return std::nullopt;
    return Clock::time_point(Clock::duration(since));
  }

  /// Takes the connection out of the waiting ones, so it is given up for
  /// room once only; false when it no longer waits.
  bool stop_waiting() {
    auto since = waiting_since_.load();
    while (since != kServing) {
      if (waiting_since_.compare_exchange_weak(since, kServing)) return true;
    }
    return false;
  }

 protected:
  void waiting_from(Clock::time_point since) { waiting_since_ = since.time_since_epoch().count(); }
  void serving() { waiting_since_ = kServing; }

 private:
  static constexpr Clock::rep kServing = Clock::duration::max().count();
  std::atomic<Clock::rep> waiting_since_{kServing};
};

}  // namespace kestrova::receiver
