// Fuzz target for everything the receiver reads from the network before the
// token is checked: JSON bodies, the upload query, the path parameter and the
// content type. Each must finish on any bytes with a well-formed answer.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "commands/receiver/protocol/json_content_type.h"
#include "commands/receiver/protocol/percent_decode.h"
#include "commands/receiver/protocol/put_query.h"
#include "commands/receiver/protocol/request_records.h"
#include "text/utf8.h"

namespace {

using namespace kestrova::receiver;
using kestrova::is_valid_utf8;

template <class Record>
void check(const Decoded<Record>& decoded) {
  if (const auto* fault = std::get_if<JsonFault>(&decoded)) {
    // Every refusal names its position and is text the phone can show.
    if (fault->detail.find(" at line ") == std::string::npos) __builtin_trap();
    if (!is_valid_utf8(fault->detail)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 5) {
    case 0: check(decode_session_req(input)); break;
    case 1: check(decode_manifest_req(input)); break;
    case 2: {
      const auto query = decode_put_query(input);
      if (const auto* detail = std::get_if<std::string>(&query); detail && !is_valid_utf8(*detail)) __builtin_trap();
      break;
    }
    case 3: {
      const auto id = decode_path_param(input);
      if (id && !is_valid_utf8(*id)) __builtin_trap();
      break;
    }
    default: is_json_content_type(input); break;
  }
  return 0;
}
