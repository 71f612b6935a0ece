#pragma once
#include <string_view>

namespace kestrova {

/// Content type for a file name by its extension (case-insensitive);
/// "application/octet-stream" when unknown.
std::string_view mime_type_for(std::string_view file_name);

}  // namespace kestrova
