/*
 * Builds the data-fault messages and the final refusal detail from fixed phrases; each function
 * only joins its arguments into text, and found_string gives a string value a quoted, escaped
 * form.
 */
#include "commands/receiver/protocol/json_record/refusal_texts.h"

#include <charconv>

#include "commands/receiver/protocol/float_text.h"

namespace kestrova::receiver::json_record {

std::string missing_field(std::string_view name) { return "missing field `" + std::string(name) + "`"; }

std::string duplicate_field(std::string_view name) { return "duplicate field `" + std::string(name) + "`"; }

std::string invalid_type(std::string_view found, std::string_view wanted) {
  // E.g. found kFoundNull and wanted kWantedU64 give "invalid type: null, expected u64".
  return "invalid type: " + std::string(found) + ", expected " + std::string(wanted);
}

std::string invalid_value(std::string_view found, std::string_view wanted) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(wanted);
}

std::string invalid_length(std::size_t count, std::string_view wanted) {
  return "invalid length " + std::to_string(count) + ", expected " + std::string(wanted);
}

std::string found_boolean(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string found_integer(std::uint64_t value) { return "integer `" + std::to_string(value) + "`"; }

std::string found_integer(std::int64_t value) { return "integer `" + std::to_string(value) + "`"; }

std::string found_float(double value) { return "floating point `" + shortest_float_text(value) + "`"; }

std::string found_string(std::string_view text) {
  std::string out = "string \"";
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // A zero byte gets its own short form rather than the hex one below.
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[16];
          auto end = std::to_chars(buf, buf + sizeof buf, static_cast<unsigned>(c), 16).ptr;
          out += "\\u{" + std::string(buf, end) + "}";
        } else {
          out += byte;
        }
    }
  }
  return out + "\"";
}

std::string wanted_struct(std::string_view record) { return "struct " + std::string(record); }

std::string wanted_struct_elements(std::string_view record, std::size_t fields) {
  // Only one field takes the singular, as in "with 1 element"; zero or several take "elements".
  return wanted_struct(record) + " with " + std::to_string(fields) + (fields == 1 ? " element" : " elements");
}

std::string refusal_detail(std::string_view path, std::string_view message, std::size_t line, std::size_t column) {
  std::string out(path);
  // The separator appears only with a path, so an empty path leaves just the message and its
  // place.
  if (!out.empty()) out += ": ";
  return out + std::string(message) + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace kestrova::receiver::json_record
