#pragma once
#include <chrono>

namespace kestrova::receiver {

/// A connection as the server sees it, whatever protocol it speaks: something
/// to wind down when the receiver stops, or to close to make room for a
/// newcomer.
class ServedConnection {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~ServedConnection() = default;
  /// Takes no further request: an idle connection closes at once, a request
  /// in progress runs to its answer first. Callable from any thread.
  virtual void stop() = 0;
  /// Closes at once, a request in progress included: its peer, which has
  /// not shown the token, gives its place to another. Callable from any thread.
  virtual void make_room() = 0;
};

}  // namespace kestrova::receiver
