#include "commands/receiver/protocol/routes.h"
#include "commands/receiver/protocol/token.h"
#include "commands/receiver/protocol/transfer_events.h"

namespace kestrova::receiver {

Response post_complete(RouteContext& ctx, const HeaderList& headers) {
  if (!check_token(headers, ctx.transfer.token)) return Response::bare(401);
  nlohmann::json reply;
  {
    // One consistent view: no registration or finished upload lands between
    // the pending list, the session id and the event.
    std::lock_guard files(ctx.transfer.files_lock);
    auto pending = nlohmann::json::array();
    for (const auto& [id, entry] : ctx.transfer.files) {
      if (!entry.done || ctx.transfer.displaced(id, entry)) pending.push_back(entry.meta.id);
    }
    std::optional<std::string> session;
    {
      std::lock_guard session_lock(ctx.transfer.session_lock);
      session = ctx.transfer.session;
    }
    if (pending.empty()) emit_event(ctx.transfer, kCompleteEvent, complete_payload(session));
    reply = {{"ok", pending.empty()}, {"pending", std::move(pending)}};
  }
  return Response::json(reply);
}

}  // namespace kestrova::receiver
