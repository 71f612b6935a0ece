#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "command/event_sink.h"

namespace kestrova::receiver::testing_support {

/// Keeps every event as "name payload" with the payload as compact JSON.
class RecordingEvents : public EventSink {
 public:
  void emit(std::string_view event, const nlohmann::json& payload) override {
    {
      std::lock_guard lock(mutex_);
      lines_.push_back(std::string(event) + " " + payload.dump());
    }
    changed_.notify_all();
  }

  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
  }

  /// Waits until an event line equal to `line` was recorded (and keeps it).
  bool wait_for(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return wait_for_start(line, timeout, true);
  }

  /// Waits until an event line that starts with `start` was recorded (and keeps it).
  bool wait_for_start(std::string_view start, std::chrono::milliseconds timeout = std::chrono::seconds(20),
                      bool whole = false) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      for (const auto& l : lines_) {
        if (l.starts_with(start) && (!whole || l.size() == start.size())) return true;
      }
      return false;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

}  // namespace kestrova::receiver::testing_support
