#pragma once
#include <string>
#include <vector>

namespace kestrova {

/// Starts `program`, looked up on the search path, with `args` as its
/// arguments (no shell), sharing this process's standard streams. A waiter
/// in the background collects its exit so it never lingers as a zombie;
/// nobody learns how it ended. Returns 0, or the errno of the failed start.
int spawn_reaped(const std::string& program, const std::vector<std::string>& args);

}  // namespace kestrova
