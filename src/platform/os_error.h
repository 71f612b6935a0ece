#pragma once
#include <string>

namespace kestrova {

/// The operating system's description of `errnum` followed by "(os error N)",
/// the form in which command errors quote a system failure.
std::string os_error_text(int errnum);

}  // namespace kestrova
