/*
 * Reads a NormalizeTarget from JSON given as an object or as a five-element array.
 * read_normalize_target gathers pointers to the five values in kFields order. read_fields then
 * converts the four numbers with read_u32 and checks the flag is a boolean. The first mismatch is
 * returned as text, built with describe, instead of a target.
 */
#include "commands/ffmpeg/args/normalize_target.h"

#include <array>
#include <limits>
#include <string_view>

namespace kestrova::commands {
namespace {

using nlohmann::json;

// Array elements are taken in this order, and read_fields treats the first four as numbers by
// index.
constexpr std::array<std::string_view, 5> kFields = {"width", "height", "fpsNum", "fpsDen", "ensureAudio"};

std::string describe(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "boolean `" + v.dump() + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case json::value_t::number_float: return "floating point `" + v.dump() + "`";
    case json::value_t::string: return "string " + v.dump();
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

/// Reads one u32 field; gives the mismatch description on failure.
std::variant<std::uint32_t, std::string> read_u32(const json& v) {
  if (!v.is_number_integer()) return "invalid type: " + describe(v) + ", expected u32";
  // A negative value such as -1 is stored as a signed integer, so it is rejected here before the
  // unsigned read below would wrap it.
  if (!v.is_number_unsigned() && v.get<std::int64_t>() < 0) return "invalid value: " + describe(v) + ", expected u32";
  const auto u = v.get<std::uint64_t>();
  // For example 4294967296 exceeds the u32 maximum 4294967295 and is rejected.
  if (u > std::numeric_limits<std::uint32_t>::max()) return "invalid value: " + describe(v) + ", expected u32";
  return static_cast<std::uint32_t>(u);
}

std::variant<NormalizeTarget, std::string> read_fields(const std::array<const json*, 5>& fields) {
  NormalizeTarget t;
  // These match the first four kFields entries in the same order.
  std::uint32_t* numbers[] = {&t.width, &t.height, &t.fpsNum, &t.fpsDen};
  for (std::size_t i = 0; i < 4; ++i) {
    auto n = read_u32(*fields[i]);
    // The first bad field ends the read; later fields are not examined.
    if (auto* error = std::get_if<std::string>(&n)) return *error;
    *numbers[i] = std::get<std::uint32_t>(n);
  }
  if (!fields[4]->is_boolean()) return "invalid type: " + describe(*fields[4]) + ", expected a boolean";
  t.ensureAudio = fields[4]->get<bool>();
  return t;
}

}  // namespace

std::variant<NormalizeTarget, std::string> read_normalize_target(const json& value) {
  std::array<const json*, 5> fields{};
  if (value.is_array()) {
    if (value.size() != kFields.size()) {
      return "invalid length " + std::to_string(value.size()) + ", expected struct NormalizeTarget with 5 elements";
    }
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = &value[i];
  } else if (value.is_object()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const auto it = value.find(kFields[i]);
      // Keys other than the five are never looked at.
      if (it == value.end()) return "missing field `" + std::string(kFields[i]) + "`";
      fields[i] = &*it;
    }
  } else {
    return "invalid type: " + describe(value) + ", expected struct NormalizeTarget";
  }
  return read_fields(fields);
}

}  // namespace kestrova::commands
