#include "commands/receiver/protocol/routes.h"
#include "commands/receiver/protocol/token.h"

namespace kestrova::receiver {

Response get_offset(RouteContext& ctx, const HeaderList& headers, const std::string& id) {
  if (!check_token(headers, ctx.transfer.token)) return Response::bare(401);
  nlohmann::json reply;
  {
    std::lock_guard lock(ctx.transfer.files_lock);
    const auto it = ctx.transfer.files.find(id);
    if (it == ctx.transfer.files.end()) return Response::bare(404);
    // A file whose name another file has taken over is held no more.
    if (ctx.transfer.displaced(id, it->second)) {
      reply = {{"done", false}, {"offset", 0}};
    } else {
      reply = {{"done", it->second.done}, {"offset", it->second.received}};
    }
  }
  return Response::json(reply);
}

}  // namespace kestrova::receiver
