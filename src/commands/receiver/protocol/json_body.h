#pragma once
#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <variant>

#include "commands/receiver/protocol/exchange.h"
#include "commands/receiver/protocol/request_records.h"

namespace kestrova::receiver {

/// JSON bodies are held whole in memory, so they are bounded.
inline constexpr std::size_t kJsonBodyLimit = 2 * 1024 * 1024;

/// Takes the request's JSON body as a record, or the refusal to answer:
/// 415 for a content type that is not JSON (before any byte is read), 413
/// beyond the limit, 400 when the body cannot be read or is not JSON, 422 when
/// it does not fit the record.
boost::asio::awaitable<std::variant<SessionReq, Response>> extract_session_req(Request& request);
boost::asio::awaitable<std::variant<ManifestReq, Response>> extract_manifest_req(Request& request);

}  // namespace kestrova::receiver
