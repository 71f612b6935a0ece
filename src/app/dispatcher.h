#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <string_view>

#include "app/command_env.h"
#include "app/reply.h"

namespace kestrova {

/// Settles the page's promise; called exactly once per taken call, from a worker thread.
using Responder = std::function<void(Reply)>;

/// Takes a call when its name is in the command table: starts the command as a
/// detached task on the runtime and returns true at once. Returns false (and
/// never calls `respond`) for any other name.
bool dispatch_command(std::string_view name, nlohmann::json args, Responder respond, CommandEnv& env);

/// The host's answer to a declined call.
std::string command_not_found_text(std::string_view name);

}  // namespace kestrova
