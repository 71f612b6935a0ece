#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace kestrova::receiver {

/// Query of PUT /v1/file/{id}.
struct PutQuery {
  std::uint64_t offset = 0;
};

/// Reads the query text (after "?") as a form-encoded list of pairs: exactly
/// one "offset" with an unsigned decimal value; other keys are ignored. A
/// failure gives the detail the phone reads after "Failed to deserialize
/// query string: ".
std::variant<PutQuery, std::string> decode_put_query(std::string_view query);

}  // namespace kestrova::receiver
