#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command/reply.h"

namespace kestrova {

/// Reads a command's arguments in the order the command table lists them.
/// The first failing read wins: later reads return empty values and leave the
/// error alone, so a command reads everything and then checks `ok()` once.
/// The rejection texts are the host's own and deliberately not Chinese.
class ArgReader {
 public:
  ArgReader(std::string_view command, const nlohmann::json& args);

  std::string text(std::string_view key);
  std::optional<std::string> optional_text(std::string_view key);
  bool boolean(std::string_view key);
  std::optional<bool> optional_boolean(std::string_view key);
  double number(std::string_view key);
  std::optional<double> optional_number(std::string_view key);
  std::vector<std::string> text_list(std::string_view key);
  /// The raw value of an optional argument (absent and null give nothing),
  /// for records the command reads itself; report mismatches with `reject`.
  std::optional<nlohmann::json> optional_value(std::string_view key);

  /// Records a wrong-type failure for `key` with the reader's description.
  void reject(std::string_view key, std::string_view detail);

  bool ok() const { return !error_; }
  Reply failure() const { return Reply::failure(error_.value_or(std::string())); }
  const std::string& command() const { return command_; }

 private:
  const nlohmann::json* field(std::string_view key, bool required);
  void wrong_type(std::string_view key, const nlohmann::json& value, std::string_view expected);

  std::string command_;
  nlohmann::json args_;
  std::optional<std::string> error_;
};

}  // namespace kestrova
