/*
 * Each typed getter goes through field() to find its key in a copy of the arguments and checks the
 * JSON type. On failure it records one error text and returns an empty value. The first recorded
 * error is kept, since field() and reject() do nothing once error_ is set. So a command can read
 * all its keys and then check ok() once.
 */
#include "command/arg_reader.h"

namespace kestrova {
namespace {

// Names a value's JSON type for wrong-type texts and shows scalars as their dump. For example, 5
// gives integer `5`, and "yes" gives string "yes" with the dump's own quotes.
std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case nlohmann::json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case nlohmann::json::value_t::string: return "string " + value.dump();
    case nlohmann::json::value_t::array: return "sequence";
    case nlohmann::json::value_t::object: return "map";
    default: return "value";
  }
}

}  // namespace

ArgReader::ArgReader(std::string_view command, const nlohmann::json& args)
    : command_(command), args_(args.is_object() ? args : nlohmann::json::object()) {}

const nlohmann::json* ArgReader::field(std::string_view key, bool required) {
  if (error_) return nullptr;
  const auto it = args_.find(key);
  // An optional key set to null counts as absent. A required key set to null is returned, so its
  // getter reports it as invalid type: null.
  if (it == args_.end() || (!required && it->is_null())) {
    if (required) error_ = "command " + command_ + " missing required key " + std::string(key);
    return nullptr;
  }
  return &*it;
}

void ArgReader::wrong_type(std::string_view key, const nlohmann::json& value, std::string_view expected) {
  reject(key, "invalid type: " + describe(value) + ", expected " + std::string(expected));
}

void ArgReader::reject(std::string_view key, std::string_view detail) {
  if (error_) return;
  error_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + std::string(detail);
}

std::string ArgReader::text(std::string_view key) {
  const auto* v = field(key, true);
  if (!v) return {};
  if (!v->is_string()) return wrong_type(key, *v, "a string"), std::string();
  return v->get<std::string>();
}

std::optional<std::string> ArgReader::optional_text(std::string_view key) {
  const auto* v = field(key, false);
  if (!v) return std::nullopt;
  if (!v->is_string()) return wrong_type(key, *v, "a string"), std::nullopt;
  return v->get<std::string>();
}

bool ArgReader::boolean(std::string_view key) {
  const auto* v = field(key, true);
  if (!v) return false;
  if (!v->is_boolean()) return wrong_type(key, *v, "a boolean"), false;
  return v->get<bool>();
}

std::optional<bool> ArgReader::optional_boolean(std::string_view key) {
  const auto* v = field(key, false);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) return wrong_type(key, *v, "a boolean"), std::nullopt;
  return v->get<bool>();
}

double ArgReader::number(std::string_view key) {
  const auto* v = field(key, true);
  if (!v) return 0;
  // Integers pass as numbers and are converted to double, so 2 reads as 2.0.
  if (!v->is_number()) return wrong_type(key, *v, "a number"), 0.0;
  return v->get<double>();
}

std::optional<double> ArgReader::optional_number(std::string_view key) {
  const auto* v = field(key, false);
  if (!v) return std::nullopt;
  if (!v->is_number()) return wrong_type(key, *v, "a number"), std::nullopt;
  return v->get<double>();
}

std::vector<std::string> ArgReader::text_list(std::string_view key) {
  const auto* v = field(key, true);
  if (!v) return {};
  if (!v->is_array()) return wrong_type(key, *v, "a sequence"), std::vector<std::string>();
  std::vector<std::string> out;
  out.reserve(v->size());
  for (const auto& item : *v) {
    // One item of the wrong type rejects the whole list, and the partly filled result is dropped.
    if (!item.is_string()) return wrong_type(key, item, "a string"), std::vector<std::string>();
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::optional<nlohmann::json> ArgReader::optional_value(std::string_view key) {
  const auto* v = field(key, false);
  if (!v) return std::nullopt;
  // No type check is made here: the caller validates the value and reports any mismatch with
  // reject.
  return *v;
}

}  // namespace kestrova
