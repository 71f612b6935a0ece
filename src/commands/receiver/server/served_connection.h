#pragma once

namespace kestrova::receiver {

/// A connection as the server sees it, whatever protocol it speaks: something
/// to wind down when the receiver stops.
class ServedConnection {
 public:
  virtual ~ServedConnection() = default;
  /// Takes no further request: an idle connection closes at once, a request
  /// in progress runs to its answer first. Callable from any thread.
  virtual void stop() = 0;
};

}  // namespace kestrova::receiver
