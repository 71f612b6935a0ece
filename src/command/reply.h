#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace kestrova {

/// How a command ends: its JSON value, or one error text that rejects the
/// page's promise. Nothing is thrown across the command boundary.
struct Reply {
  bool ok = true;
  nlohmann::json value;
  std::string error;
  /// The value as compact JSON text when its key order is part of the
  /// contract; `value` holds the same value with sorted keys.
  std::optional<std::string> value_text;

  static Reply success(nlohmann::json value = nullptr) { return {true, std::move(value), {}, {}}; }
  /// A value whose object keys keep the order in which they were set.
  static Reply success_ordered(const nlohmann::ordered_json& value) {
    return {true, nlohmann::json::parse(value.dump()), {}, value.dump()};
  }
  static Reply failure(std::string text) { return {false, nullptr, std::move(text), {}}; }
};

/// Settles the page's promise; called exactly once per taken call, from a worker thread.
using Responder = std::function<void(Reply)>;

}  // namespace kestrova
