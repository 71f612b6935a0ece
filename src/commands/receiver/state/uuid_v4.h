#pragma once
#include <optional>
#include <string>

namespace kestrova::receiver {

/// A random version-4 UUID in its 36-character lower-case hyphenated form,
/// made from 16 bytes of the kernel's random source; nothing when that source
/// fails.
std::optional<std::string> random_uuid_v4();

}  // namespace kestrova::receiver
