#pragma once
#include <string_view>

#include "commands/receiver/protocol/exchange.h"

namespace kestrova::receiver {

/// Whether two tokens are the same bytes; the time taken does not depend on
/// where they differ.
bool same_token(std::string_view presented, std::string_view token);

/// Whether the first "x-kest-token" header carries `token`. A missing header,
/// or one with a byte outside tab and 0x20..0x7E, presents the empty token,
/// which never matches.
bool check_token(const HeaderList& headers, std::string_view token);

}  // namespace kestrova::receiver
