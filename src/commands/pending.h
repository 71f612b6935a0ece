#pragma once
#include <string>
#include <string_view>

#include "app/reply.h"

namespace kestrova::commands {

/// The answer of a command whose module is not in this build yet.
inline Reply pending_command(std::string_view name) {
  return Reply::failure("功能尚未完成: " + std::string(name) + " 在此版本中不可用");
}

}  // namespace kestrova::commands
