#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace kestrova {

/// How a command ends: its JSON value, or one error text that rejects the
/// page's promise. Nothing is thrown across the command boundary.
struct Reply {
  bool ok = true;
  nlohmann::json value;
  std::string error;

  static Reply success(nlohmann::json value = nullptr) { return {true, std::move(value), {}}; }
  static Reply failure(std::string text) { return {false, nullptr, std::move(text)}; }
};

}  // namespace kestrova
