#pragma once
// The value of a key the record does not have.

#include "commands/receiver/protocol/json_record/json_cursor.h"

namespace kestrova::receiver::json_record {

/// Moves past one value, checked for well-formedness only and built into
/// nothing. Open brackets are kept on an explicit stack instead of recursing:
/// the nesting depth is the sender's choice.
void skip_value(JsonCursor& c);

}  // namespace kestrova::receiver::json_record
