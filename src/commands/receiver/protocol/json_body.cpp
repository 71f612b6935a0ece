#include "commands/receiver/protocol/json_body.h"

#include <algorithm>
#include <chrono>

#include "commands/receiver/protocol/body_room.h"
#include "commands/receiver/protocol/json_content_type.h"

namespace kestrova::receiver {
namespace {

constexpr std::size_t kReadSize = 64 * 1024;

/// Why a body that did not arrive in time is refused, whatever it waited for.
constexpr const char* kStalled = "the body stalled";

Response buffer_refusal(unsigned status, const std::string& reason) {
  return Response::text(status, "Failed to buffer the request body: " + reason);
}

template <class Record>
boost::asio::awaitable<std::variant<Record, Response>> extract(Request& request,
                                                                Decoded<Record> (*decode)(std::string_view)) {
  const std::string* type = request.headers.first("content-type");
  if (!type || !is_json_content_type(*type)) {
    co_return Response::text(415, "Expected request with `Content-Type: application/json`");
  }
  // A body announced beyond the limit is refused before it is sent for.
  if (const auto length = request.body.announced_length(); length && *length > kJsonBodyLimit) {
    co_return buffer_refusal(413, "length limit exceeded");
  }
  // Room for the whole body is set aside before the peer may send it; one
  // byte beyond the most it may have shows a body that is too long. A peer
  // that has not shown the token (the session's body always comes so) has
  // a budget and a time of its own.
  const bool token_shown = request.peer.token_shown();
  BodyMemory& memory = request.memory.memory();
  const auto deadline = std::chrono::steady_clock::now() + memory.budget(token_shown).arrival_time;
  const BodyRoom room = body_room(request.body.announced_length(), kJsonBodyLimit, memory.own_room(token_shown));
  BodyMemory::Hold hold(request.memory);
  // A body without a length starts in the connection's own room when that
  // is free, and waits for the rest only if it outgrows it.
  const bool own = room.first < room.whole && hold.take_own(room.first);
  if (!own && !co_await hold.take(room.whole, token_shown, deadline)) co_return buffer_refusal(400, kStalled);
  request.body.must_end_by(deadline);
  // Nothing is given back while the body is read: its room already lets the
  // peer send all of it, and no more. A body in its connection's own room
  // is let send only what any request may before it has room (a stream's
  // starting window), which the peer may have sent already.
  if (!own) request.body.allow_ahead(room.whole);
  std::string body;
  for (;;) {
    // The string grows with what arrives, not with the room set aside.
    const std::size_t before = body.size();
    if (before == room.whole) co_return buffer_refusal(413, "length limit exceeded");  // more than announced
    if (before == hold.size()) {
      if (!co_await hold.take(room.whole, token_shown, deadline)) co_return buffer_refusal(400, kStalled);
      request.body.allow_ahead(room.whole);
    }
    body.resize(before + std::min(kReadSize, hold.size() - before));
    const BodyRead got = co_await request.body.read({body.data() + before, body.size() - before});
    body.resize(before + got.size);
    if (!got.failure.empty()) co_return buffer_refusal(400, got.failure);
    if (got.end) break;
    if (body.size() > kJsonBodyLimit) co_return buffer_refusal(413, "length limit exceeded");
  }
  auto decoded = decode(body);
  if (auto* fault = std::get_if<JsonFault>(&decoded)) {
    if (fault->syntax) co_return Response::text(400, "Failed to parse the request body as JSON: " + fault->detail);
    co_return Response::text(422, "Failed to deserialize the JSON body into the target type: " + fault->detail);
  }
  co_return std::move(std::get<Record>(decoded));
}

}  // namespace

boost::asio::awaitable<std::variant<SessionReq, Response>> extract_session_req(Request& request) {
  return extract<SessionReq>(request, &decode_session_req);
}

boost::asio::awaitable<std::variant<ManifestReq, Response>> extract_manifest_req(Request& request) {
  return extract<ManifestReq>(request, &decode_manifest_req);
}

}  // namespace kestrova::receiver
