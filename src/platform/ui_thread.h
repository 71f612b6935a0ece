#pragma once
#include <functional>

namespace kestrova {

/// Hands work to the window's main thread, where everything that touches the
/// window, the web view or a dialog panel must run.
class UiThread {
 public:
  virtual ~UiThread() = default;
  virtual void post(std::function<void()> work) = 0;
};

}  // namespace kestrova
