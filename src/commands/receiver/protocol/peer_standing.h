#pragma once
#include <atomic>
#include <functional>

namespace kestrova::receiver {

/// Whether the peer on one connection has shown the receiver's token. The
/// receiver listens on the whole LAN, so until a request carries the token
/// its connection gets little (few HTTP/2 streams, a small window, a budget
/// of its own for held bodies) and is the first to make room for another.
/// Once shown, the connection is the phone's and keeps its place.
///
/// Callable from any thread: the router raises it on the connection's
/// strand, the server gives connections up from its own.
class PeerStanding {
 public:
  PeerStanding() = default;
  PeerStanding(const PeerStanding&) = delete;
  PeerStanding& operator=(const PeerStanding&) = delete;

  bool token_shown() const { return state_.load() == State::shown; }
  bool given_up() const { return state_.load() == State::given_up; }

  /// A request carried the valid token. The first time, the listener runs
  /// on the caller's thread; a connection already given up stays so.
  void show_token() {
    auto expected = State::without;
    if (state_.compare_exchange_strong(expected, State::shown) && on_token_shown_) on_token_shown_();
  }

  /// Gives the connection up to make room for another; false when it has
  /// shown the token (or was given up before), so it keeps its place.
  bool give_up() {
    auto expected = State::without;
    return state_.compare_exchange_strong(expected, State::given_up);
  }

  /// What the connection does once its peer has shown the token; set before
  /// its first request.
  void when_token_shown(std::function<void()> listener) { on_token_shown_ = std::move(listener); }

 private:
  enum class State { without, shown, given_up };
  std::atomic<State> state_{State::without};
  std::function<void()> on_token_shown_;
};

}  // namespace kestrova::receiver
