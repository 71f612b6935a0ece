#pragma once
#include <string_view>

namespace kestrova::commands {

/// The detail of an error whose path holds a NUL byte: no system call would
/// see the whole path, so none is made.
inline constexpr std::string_view kNulInPath = "file name contained an unexpected NUL byte";

/// The detail when the blocking pool could not run the work.
inline constexpr std::string_view kBackgroundTaskFailed = "background task failed";

}  // namespace kestrova::commands
