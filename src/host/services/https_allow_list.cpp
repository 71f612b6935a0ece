/*
 * Decides whether a URL the page asked for may be fetched. It parses the URL with libcurl's URL
 * API and checks, in turn, the scheme, the credentials, the port and the host. The URL that
 * libcurl writes back is what it returns, so the caller fetches the same form that was checked.
 */
#include "host/services/https_allow_list.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

namespace kestrova {
namespace {

using Url = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

/// A part of the parsed URL; nothing when it is absent.
std::optional<std::string> part(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  // A missing part and any other get error both give nullopt; libcurl's text is copied and then
  // freed with curl_free.
  if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
  std::string value(text);
  curl_free(text);
  return value;
}

bool same_host(std::string_view a, std::string_view b) {
  // Compares byte by byte and folds only ASCII A to Z, so the lengths must match;
  // "api.kestrova.example." with its trailing dot is therefore not the listed host.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

std::optional<std::string> allowed_https_url(std::string_view url, const HttpsAllowList& allow) {
  Url parsed(curl_url(), &curl_url_cleanup);
  if (!parsed) return std::nullopt;
  const std::string text(url);
  // No scheme guessing and no defaults: a URL must say https itself.
  if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  if (part(parsed.get(), CURLUPART_SCHEME) != "https") return std::nullopt;
  if (part(parsed.get(), CURLUPART_USER) || part(parsed.get(), CURLUPART_PASSWORD) ||
      part(parsed.get(), CURLUPART_OPTIONS)) {
    return std::nullopt;
  }
  // No port, or an explicit "443", passes; any other port is refused.
  if (const auto port = part(parsed.get(), CURLUPART_PORT); port && *port != "443") return std::nullopt;
  const auto host = part(parsed.get(), CURLUPART_HOST);
  if (!host || std::none_of(allow.hosts.begin(), allow.hosts.end(),
                            [&](const std::string& h) { return same_host(*host, h); })) {
    return std::nullopt;
  }
  return part(parsed.get(), CURLUPART_URL);
}

}  // namespace kestrova
