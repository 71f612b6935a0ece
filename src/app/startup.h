#pragma once
#include "host/web_host.h"

namespace kestrova {

/// Assembles the host and runs it until the window closes, then ends the
/// process. Every start-up failure prints one line on stderr and exits 101.
[[noreturn]] void run(const HostOptions& options = {});

}  // namespace kestrova
