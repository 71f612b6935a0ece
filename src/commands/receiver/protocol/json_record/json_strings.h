#pragma once
// JSON strings: read with their escapes decoded, or only checked.

#include <string>

#include "commands/receiver/protocol/json_record/json_cursor.h"

namespace kestrova::receiver::json_record {

/// Reads a string whose opening quote is taken, up to and with its closing
/// quote; the decoded text must be valid UTF-8.
std::string read_string(JsonCursor& c);

/// Moves past a string whose opening quote is taken. Its escapes are checked,
/// the text itself is not: it is thrown away.
void skip_string(JsonCursor& c);

}  // namespace kestrova::receiver::json_record
