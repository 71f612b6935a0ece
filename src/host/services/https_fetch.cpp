/*
 * Turns the page's JSON arguments into a FetchRequest and runs it through an HttpsTransport,
 * following redirects itself. parse_fetch_request checks types and token rules before it builds
 * anything. fetch_https checks the URL against the allow-list again before every hop. Between
 * hops, redirected rewrites the request: it drops the body and its headers when a 301–303 changes
 * the method, and drops credential headers when the host changes. The result is either the JSON
 * {status, ok, body} or an error string.
 */
#include "host/services/https_fetch.h"

#include <algorithm>
#include <cctype>

#include "text/utf8.h"

namespace kestrova {
namespace {

// With redirects counted from 0, the answer to the 11th send is the first one past the limit, so
// 10 redirects are followed at most.
constexpr int kMaxRedirects = 10;

bool is_token(std::string_view s) {
  constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  // An empty string is rejected; only letters, digits and these symbols may appear, so spaces,
  // colons, slashes, CR and LF cannot enter a method or header name.
  return !s.empty() && std::all_of(s.begin(), s.end(), [&](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kSymbols.find(c) != std::string_view::npos;
  });
}

// The explicit length of 3 keeps the NUL in the set; a literal built from the pointer alone would
// stop before it.
bool is_header_value(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) == s.npos; }

bool named(std::string_view header, std::string_view name) {
  // Only the header's side is lowercased, so `name` must already be lower case, as every caller
  // passes it. The lengths must also match.
  return std::equal(header.begin(), header.end(), name.begin(), name.end(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

void drop_headers(HttpHeaders& headers, std::initializer_list<std::string_view> names) {
  std::erase_if(headers, [&](const auto& h) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return named(h.first, n); });
  });
}

/// Host and port of a URL that libcurl has written out (the checked URL, or
/// the redirect target it resolved), so no user info or odd form can occur.
std::string host_of(const std::string& url) {
  // Takes the text between "://" and the first "/", "?" or "#". A port written in the URL is part
  // of the result, so a different port counts as another host.
  const auto start = url.find("://");
  if (start == std::string::npos) return {};
  const auto end = url.find_first_of("/?#", start + 3);
  return url.substr(start + 3, end == std::string::npos ? std::string::npos : end - start - 3);
}

/// The request for the next hop, as browsers' fetch builds it: 301, 302 and
/// 303 turn into a GET without body; credentials do not travel to another host.
FetchRequest redirected(FetchRequest request, long status, const std::string& target) {
  // 307 and 308 keep the method, the body and every header, and HEAD stays HEAD even under
  // 301–303.
  if (status == 301 || status == 302 || status == 303) {
    if (request.method != "GET" && request.method != "HEAD") request.method = "GET";
    request.body.reset();
    drop_headers(request.headers, {"content-type", "content-length", "content-encoding", "transfer-encoding"});
  }
  // This runs before url is replaced, so request.url is still the hop just sent, in the form
  // allowed_https_url wrote.
  if (host_of(target) != host_of(request.url)) {
    drop_headers(request.headers, {"authorization", "cookie", "proxy-authorization", "www-authenticate"});
  }
  request.url = target;
  return request;
}

}  // namespace

std::variant<FetchRequest, std::string> parse_fetch_request(const nlohmann::json& args) {
  // Every parse error carries this prefix, which the tests match.
  const auto bad = [](std::string what) { return "invalid https request: " + what; };
  if (!args.is_object()) return bad("arguments must be an object");
  FetchRequest request;
  const auto url = args.find("url");
  if (url == args.end() || !url->is_string()) return bad("url must be a string");
  request.url = url->get<std::string>();
  // An absent or null method keeps the default "GET"; null headers and a null body are likewise
  // treated as absent.
  if (const auto method = args.find("method"); method != args.end() && !method->is_null()) {
    if (!method->is_string() || !is_token(method->get<std::string>())) return bad("method must be an HTTP method");
    request.method = method->get<std::string>();
  }
  if (const auto headers = args.find("headers"); headers != args.end() && !headers->is_null()) {
    if (!headers->is_array()) return bad("headers must be a list of [name, value] pairs");
    for (const auto& h : *headers) {
      if (!h.is_array() || h.size() != 2 || !h[0].is_string() || !h[1].is_string() ||
          !is_token(h[0].get<std::string>()) || !is_header_value(h[1].get<std::string>())) {
        return bad("headers must be a list of [name, value] pairs");
      }
      // Pairs keep their order, and duplicate names are all kept.
      request.headers.emplace_back(h[0].get<std::string>(), h[1].get<std::string>());
    }
  }
  if (const auto body = args.find("body"); body != args.end() && !body->is_null()) {
    if (!body->is_string()) return bad("body must be text");
    request.body = body->get<std::string>();
  }
  return request;
}

std::variant<nlohmann::json, std::string> fetch_https(FetchRequest request, HttpsTransport& transport,
                                                      const HttpsAllowList& allow) {
  for (int redirects = 0;; ++redirects) {
    // Every hop, the first included, is checked before it is sent, so a redirect to an unlisted
    // host ends with an error and nothing is sent to it.
    const auto url = allowed_https_url(request.url, allow);
    if (!url) return "url not allowed: " + request.url;
    request.url = *url;
    const HttpsAnswer answer = transport.send({request.url, request.method, request.headers, request.body});
    if (answer.error) return "网络请求失败：" + *answer.error;
    // A 3xx with no redirect target is returned as the final answer, like any other status.
    const bool redirect = answer.status >= 300 && answer.status < 400 && answer.redirect_to;
    if (!redirect) {
      return nlohmann::json{{"status", answer.status},
                            {"ok", answer.status >= 200 && answer.status <= 299},
                            {"body", lossy_utf8(answer.body)}};
    }
    if (redirects == kMaxRedirects) return std::string("网络请求失败：重定向次数过多");
    request = redirected(std::move(request), answer.status, *answer.redirect_to);
  }
}

}  // namespace kestrova
