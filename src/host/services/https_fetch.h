#pragma once
#include <nlohmann/json.hpp>

#include <variant>

#include "host/services/https_allow_list.h"
#include "platform/https_transport.h"

namespace kestrova {

/// The page's request: `{url, method, headers, body}`, headers as a list of
/// [name, value] pairs and the body as text or null.
struct FetchRequest {
  std::string url;
  std::string method = "GET";
  HttpHeaders headers;
  std::optional<std::string> body;
};

/// The request in `args`, or the host's text saying what is wrong with it.
/// Method and header names must be HTTP tokens and header values may hold
/// no line breaks, so nothing the page sends can add to the request's head.
std::variant<FetchRequest, std::string> parse_fetch_request(const nlohmann::json& args);

/// Sends `request` and follows up to 10 redirects, each target checked
/// against `allow` before anything is sent to it. Answers `{status, ok,
/// body}` (ok: status 200 to 299; the body as text), or the host's error
/// text when the URL is refused or no answer arrives.
std::variant<nlohmann::json, std::string> fetch_https(FetchRequest request, HttpsTransport& transport,
                                                      const HttpsAllowList& allow);

}  // namespace kestrova
