#pragma once
#include <string_view>

namespace kestrova::receiver {

/// Whether a "Content-Type" value announces JSON: visible ASCII and tabs
/// only, a well-formed media type whose type is "application" and whose
/// subtype is "json" or ends in the suffix "+json", compared without regard to
/// case; parameters are allowed.
bool is_json_content_type(std::string_view value);

}  // namespace kestrova::receiver
