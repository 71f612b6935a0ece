/*
 * Implements the header lookup and the three response builders the protocol core answers with.
 */
#include "commands/receiver/protocol/exchange.h"

#include "commands/receiver/protocol/ascii_case.h"

namespace kestrova::receiver {

// Linear scan in arrival order, so a repeated name yields its first value.
const std::string* HeaderList::first(std::string_view name) const {
  for (const auto& [n, v] : fields_) {
    if (equals_ignoring_ascii_case(n, name)) return &v;
  }
  return nullptr;
}

Response Response::json(const nlohmann::json& value) {
  // Invalid UTF-8 is replaced rather than throwing.
  return {200, "application/json", {}, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

Response Response::bare(unsigned status) { return {status, {}, {}, {}}; }

Response Response::text(unsigned status, std::string text) {
  return {status, "text/plain; charset=utf-8", {}, std::move(text)};
}

}  // namespace kestrova::receiver
