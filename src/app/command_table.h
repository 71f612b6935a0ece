#pragma once
#include <boost/asio/awaitable.hpp>

#include <span>
#include <string_view>

#include "command/arg_reader.h"
#include "command/command_env.h"
#include "command/reply.h"

namespace kestrova {

/// A command body: reads its arguments, does its work, answers once.
using CommandHandler = boost::asio::awaitable<Reply> (*)(ArgReader& args, CommandEnv& env);

struct CommandEntry {
  std::string_view name;
  CommandHandler handler;
};

/// The 26 commands the page may call, and nothing else.
std::span<const CommandEntry> command_table();

/// Byte-exact, case-sensitive lookup. Names outside 10..23 bytes are declined
/// before any comparison: no command name has another length.
const CommandEntry* find_command(std::string_view name);

}  // namespace kestrova
