#pragma once
#include <optional>
#include <string>
#include <utility>

namespace kestrova::commands {

/// A value or the one error text that a command will answer with.
template <class T>
struct Outcome {
  std::optional<T> value;
  std::string error;

  static Outcome ok(T v) { return {std::move(v), {}}; }
  static Outcome fail(std::string text) { return {std::nullopt, std::move(text)}; }
  explicit operator bool() const { return value.has_value(); }
};

}  // namespace kestrova::commands
