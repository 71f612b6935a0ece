#pragma once
// JSON numbers, read the way the phone's refusal texts name them: a plain
// integer stays an integer while it fits 64 bits, anything else (a fraction,
// an exponent, -0, a larger magnitude) is floating point.

#include <cstdint>
#include <string>

#include "commands/receiver/protocol/json_record/json_cursor.h"

namespace kestrova::receiver::json_record {

struct JsonNumber {
  enum Kind { u64, i64, f64 } kind;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

/// Reads the number at the reader's place, which holds "-" or a digit.
JsonNumber read_number(JsonCursor& c);

/// Moves past the number at the reader's place ("-" or a digit), checking
/// only its form. Its faults differ from `read_number`'s where the text ends
/// early, as the reader of ignored values always did.
void skip_number(JsonCursor& c);

/// How the number is named as what was found in a data fault.
std::string found_number(const JsonNumber& n);

}  // namespace kestrova::receiver::json_record
