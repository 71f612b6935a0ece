#include "commands/receiver/protocol/json_body.h"

#include <vector>

#include "commands/receiver/protocol/json_content_type.h"

namespace kestrova::receiver {
namespace {

constexpr std::size_t kReadSize = 64 * 1024;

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
  std::string body;
  std::vector<char> chunk(kReadSize);
  for (;;) {
    const BodyRead got = co_await request.body.read(chunk);
    if (!got.failure.empty()) co_return buffer_refusal(400, got.failure);
    if (got.end) break;
    if (body.size() + got.size > kJsonBodyLimit) co_return buffer_refusal(413, "length limit exceeded");
    body.append(chunk.data(), got.size);
    request.body.release(got.size);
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
