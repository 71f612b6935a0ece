#pragma once
// The five handlers behind the router. Each takes the parts the router has
// already extracted; the four header routes check the token first.

#include <boost/asio/awaitable.hpp>

#include <string>

#include "runtime/runtime.h"
#include "commands/receiver/protocol/exchange.h"
#include "commands/receiver/protocol/protocol_name.h"
#include "commands/receiver/protocol/put_query.h"
#include "commands/receiver/protocol/request_records.h"
#include "commands/receiver/state/transfer_state.h"

namespace kestrova::receiver {

/// What a handler works on: the shared state and the pool for file work.
struct RouteContext {
  TransferState& transfer;
  Runtime& runtime;
};

/// POST /v1/session: the body's token opens (or rejoins) the one session.
Response post_session(RouteContext& ctx, const SessionReq& req);

/// POST /v1/manifest: registers each announced file from what the disk holds.
boost::asio::awaitable<Response> post_manifest(RouteContext& ctx, const HeaderList& headers, const ManifestReq& req);

/// PUT /v1/file/{id}: appends the body to the file's partial file and
/// finishes the file once its declared size has arrived and its digest matches.
boost::asio::awaitable<Response> put_file(RouteContext& ctx, const HeaderList& headers, const std::string& id,
                                          PutQuery query, BodyReader& body);

/// GET /v1/file/{id}/offset: how much of a file the receiver holds.
Response get_offset(RouteContext& ctx, const HeaderList& headers, const std::string& id);

/// POST /v1/complete: which announced files are still missing.
Response post_complete(RouteContext& ctx, const HeaderList& headers);

}  // namespace kestrova::receiver
