#include "commands/receiver/protocol/routes.h"
#include "commands/receiver/protocol/token.h"
#include "commands/receiver/state/uuid_v4.h"

namespace kestrova::receiver {

Response post_session(RouteContext& ctx, const SessionReq& req) {
  if (!same_token(req.token, ctx.transfer.token)) return Response::bare(401);
  std::string id;
  {
    std::lock_guard lock(ctx.transfer.session_lock);
    if (!ctx.transfer.session) {
      // Without randomness there is no id to hand out; the session stays
      // unopened so a later request can still make one.
      auto made = random_uuid_v4();
      if (!made) return Response::bare(500);
      ctx.transfer.session = std::move(*made);
    }
    id = *ctx.transfer.session;
  }
  return Response::json({{"protocol", kProtocolName}, {"session_id", id}});
}

}  // namespace kestrova::receiver
