#include "commands/proxy/proxy_commands.h"
#include "commands/pending.h"

namespace kestrova::commands {

boost::asio::awaitable<Reply> ensure_preview_proxy(ArgReader& args, CommandEnv&) {
  [[maybe_unused]] auto videoPath = args.text("videoPath");
  [[maybe_unused]] auto durationMs = args.number("durationMs");
  if (!args.ok()) co_return args.failure();
  co_return pending_command(args.command());
}

}  // namespace kestrova::commands
