#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::receiver {

/// Decodes every "%" followed by two hexadecimal digits into its byte; any
/// other "%" stays as it is. The result may be any bytes.
std::string percent_decode(std::string_view text);

/// The path parameter `id`: the percent-decoded segment, or nothing when the
/// decoded bytes are not UTF-8.
std::optional<std::string> decode_path_param(std::string_view segment);

}  // namespace kestrova::receiver
