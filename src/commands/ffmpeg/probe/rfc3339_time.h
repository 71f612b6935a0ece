#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrova::commands {

/// An RFC 3339 date-time with its offset ("2024-05-01T18:20:30.5+08:00",
/// "…Z") as whole milliseconds since 1970-01-01 00:00:00 UTC, the fraction cut
/// to milliseconds. A time without an offset is not an instant: nothing.
std::optional<std::int64_t> parse_rfc3339_ms(std::string_view text);

}  // namespace kestrova::commands
