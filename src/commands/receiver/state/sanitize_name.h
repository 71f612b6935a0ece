#pragma once
#include <string>
#include <string_view>

namespace kestrova::receiver {

/// The name a received file gets on disk: the last piece of the announced
/// name after any "/" or "\", trimmed of Unicode white space at both ends;
/// "file" when that leaves nothing, "." or "..". Nothing else is altered.
std::string sanitize_name(std::string_view announced);

}  // namespace kestrova::receiver
