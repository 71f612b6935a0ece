/*
 * Turns a request into a response by matching the exact path first, then the method, then the
 * extracted body or query. handle splits the target at the first '?', maps the path to a Route
 * with its raw id segment, and answers 404, or 405 with an allow list. It raises the peer's
 * standing when the header token matches. It then calls the route's handler with a RouteContext
 * over the shared transfer state and the runtime. Any exception from extraction or a handler ends
 * in a bare 500.
 */
#include "commands/receiver/protocol/router.h"

#include "commands/receiver/protocol/json_body.h"
#include "commands/receiver/protocol/percent_decode.h"
#include "commands/receiver/protocol/routes.h"
#include "commands/receiver/protocol/token.h"

namespace kestrova::receiver {
namespace {

enum class Route { none, session, manifest, upload, offset, complete };

struct Match {
  Route route = Route::none;
  // This is a view into the request's target, still percent-encoded, so it is valid only while
  // that target lives.
  std::string_view id_segment;
};

/// Matches the path as sent; `{id}` is exactly one non-empty segment.
Match match_path(std::string_view path) {
  if (path == "/v1/session") return {Route::session};
  if (path == "/v1/manifest") return {Route::manifest};
  if (path == "/v1/complete") return {Route::complete};
  constexpr std::string_view kFile = "/v1/file/";
  if (path.substr(0, kFile.size()) != kFile) return {};
  const auto rest = path.substr(kFile.size());
  const auto slash = rest.find('/');
  const auto id = rest.substr(0, slash);
  // "/v1/file/" alone has an empty id and gives 404, as do "/v1/file/a/b" and
  // "/v1/file/a/offset/", whose rest is not exactly "/offset".
  if (id.empty()) return {};
  if (slash == std::string_view::npos) return {Route::upload, id};
  if (rest.substr(slash) == "/offset") return {Route::offset, id};
  return {};
}

// This text fills the allow field of a 405 response. Session, manifest and complete all take only
// POST.
std::string_view allowed_methods(Route route) {
  switch (route) {
    case Route::upload: return "PUT";
    case Route::offset: return "GET,HEAD";
    default: return "POST";
  }
}

bool method_allowed(Route route, std::string_view method) {
  // Offset accepts two methods, so it is checked on its own. Every other route's allowed text is a
  // single method and is compared directly.
  if (route == Route::offset) return method == "GET" || method == "HEAD";
  return method == allowed_methods(route);
}

Response invalid_id() { return Response::text(400, "Invalid URL: Invalid UTF-8 in `id`"); }

}  // namespace

boost::asio::awaitable<Response> Router::handle(Request& request) const {
  const std::string_view target = request.target;
  // Only the first '?' splits the target, so any later '?' stays in the query. A target with no
  // '?' gives an empty query.
  const auto question = target.find('?');
  const auto path = target.substr(0, question);
  const auto query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);

  const Match match = match_path(path);
  if (match.route == Route::none) co_return Response::bare(404);
  if (!method_allowed(match.route, request.method)) {
    Response refusal = Response::bare(405);
    refusal.allow = allowed_methods(match.route);
    co_return refusal;
  }

  // The peer's standing rises as soon as its token is seen, before any body
  // is read: a manifest's body or an upload is then read as the phone's.
  if (match.route != Route::session && carries_token(request.headers)) request.peer.show_token();

  RouteContext ctx{*transfer_, runtime_};
  try {
    switch (match.route) {
      case Route::session: {
        auto taken = co_await extract_session_req(request);
        if (auto* refusal = std::get_if<Response>(&taken)) co_return std::move(*refusal);
        const SessionReq& req = std::get<SessionReq>(taken);
        // The session's token arrives only in its body, so for this route the peer's standing
        // rises here, after extraction.
        if (same_token(req.token, transfer_->token)) request.peer.show_token();
        co_return post_session(ctx, req);
      }
      case Route::manifest: {
        auto taken = co_await extract_manifest_req(request);
        if (auto* refusal = std::get_if<Response>(&taken)) co_return std::move(*refusal);
        co_return co_await post_manifest(ctx, request.headers, std::get<ManifestReq>(taken));
      }
      case Route::upload: {
        // The id is percent-decoded only now. A segment that does not decode to valid UTF-8
        // answers 400.
        const auto id = decode_path_param(match.id_segment);
        if (!id) co_return invalid_id();
        // The query is decoded after the id, so a bad id is reported ahead of a bad offset.
        auto offset = decode_put_query(query);
        if (auto* detail = std::get_if<std::string>(&offset)) {
          co_return Response::text(400, "Failed to deserialize query string: " + *detail);
        }
        co_return co_await put_file(ctx, request.headers, *id, std::get<PutQuery>(offset), request.body);
      }
      case Route::offset: {
        const auto id = decode_path_param(match.id_segment);
        if (!id) co_return invalid_id();
        co_return get_offset(ctx, request.headers, *id);
      }
      case Route::complete: co_return post_complete(ctx, request.headers);
      // This case cannot be reached, because none already answered 404 above.
      case Route::none: break;
    }
  } catch (...) {
    // A handler that cannot go on (memory, a failed pool task) answers as a
    // failure of the receiver; the connection and the other requests go on.
  }
  co_return Response::bare(500);
}

bool Router::carries_token(const HeaderList& headers) const { return check_token(headers, transfer_->token); }

std::shared_ptr<const Router> build_router(std::shared_ptr<TransferState> transfer, Runtime& runtime) {
  return std::make_shared<const Router>(std::move(transfer), runtime);
}

}  // namespace kestrova::receiver
