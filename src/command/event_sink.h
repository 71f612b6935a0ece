#pragma once
#include <nlohmann/json.hpp>

#include <string_view>

namespace kestrova {

/// Sends a named event with a JSON payload to every listener of the page.
/// Callable from any thread; a failed delivery is dropped silently.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
};

}  // namespace kestrova
