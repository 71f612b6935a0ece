#pragma once
#include <string>
#include <string_view>

namespace kestrova::commands {

/// A system error as the page sees it: the system's own wording followed by
/// " (os error N)", e.g. "No such file or directory (os error 2)".
std::string os_error_text(int errnum);

/// The detail of an error whose path holds a NUL byte: no system call would
/// see the whole path, so none is made.
inline constexpr std::string_view kNulInPath = "file name contained an unexpected NUL byte";

/// The detail when the blocking pool could not run the work.
inline constexpr std::string_view kBackgroundTaskFailed = "background task failed";

}  // namespace kestrova::commands
