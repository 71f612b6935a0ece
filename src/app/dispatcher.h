#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <string_view>

#include "command/command_env.h"
#include "command/reply.h"

namespace kestrova {

/// Takes a call when its name is in the command table: starts the command as a
/// detached task on the runtime and returns true at once. Returns false (and
/// never calls `respond`) for any other name. The command gets its own copy
/// of `env`, with `caller` as the page it serves.
bool dispatch_command(std::string_view name, nlohmann::json args, Responder respond, const CommandEnv& env,
                      CallerPage caller = {});

}  // namespace kestrova
