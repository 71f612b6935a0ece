#include "platform/https_transport_curl.h"

#include "platform/curl_errors.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>

namespace kestrova {
namespace {

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

void append(Slist& list, const std::string& line) { list.reset(curl_slist_append(list.release(), line.c_str())); }

/// The body so far and its ceiling; `over` tells a refused body from a
/// failed write once libcurl has stopped.
struct Body {
  std::string& text;
  std::size_t limit;
  bool over = false;
};

size_t collect(char* data, size_t size, size_t count, void* sink) noexcept {
  auto& body = *static_cast<Body*>(sink);
  const std::size_t n = size * count;
  if (n > body.limit - body.text.size()) {
    body.over = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  try {
    body.text.append(data, n);
  } catch (...) {
    return 0;  // nothing may be thrown through libcurl
  }
  return n;
}

/// libcurl's own socket, but close-on-exec from the start: the web view's
/// processes, started from other threads at any moment, must not take the
/// connection along (libcurl closes it with close(), as its own).
curl_socket_t open_socket(void*, curlsocktype, curl_sockaddr* address) noexcept {
  const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  return fd < 0 ? CURL_SOCKET_BAD : fd;
}

std::string seconds_text(std::chrono::seconds s) { return std::to_string(s.count()) + " 秒"; }

/// The whole request's deadline. Kept here rather than left to libcurl's own
/// total limit, which ends with the same code as a stall and cannot be told apart.
struct Deadline {
  std::chrono::steady_clock::time_point at;
  bool passed = false;
};

int check_deadline(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
  auto& deadline = *static_cast<Deadline*>(data);
  deadline.passed = std::chrono::steady_clock::now() >= deadline.at;
  return deadline.passed ? 1 : 0;  // non-zero ends the transfer
}

/// Which limit a timed-out request hit: the connection was never ready, or
/// the bytes stopped moving.
std::string timeout_text(CURL* curl, const HttpsLimits& limits) {
  curl_off_t ready = 0;
  curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &ready);
  if (ready == 0) return "连接服务器超时（" + seconds_text(limits.connect) + "）";
  return "网络无响应超过 " + seconds_text(limits.stall) + "，请求已中断";
}

}  // namespace

CurlHttpsTransport::CurlHttpsTransport() : CurlHttpsTransport(TestSettings{}) {}

CurlHttpsTransport::CurlHttpsTransport(TestSettings test, HttpsLimits limits)
    : test_(std::move(test)), limits_(limits) {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
}

HttpsAnswer CurlHttpsTransport::send(const HttpsRequest& request) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
  if (!handle) return {.error = "无法发起网络请求"};
  CURL* curl = handle.get();
  HttpsAnswer answer;
  char error[CURL_ERROR_SIZE] = "";

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads must not get SIGALRM
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &open_socket);
  Body body{answer.body, limits_.max_body_mib * 1024 * 1024};
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  // A declared length over the ceiling is refused before any byte of the body.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(body.limit));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connect / std::chrono::milliseconds(1)));
  // libcurl calls this at least about once a second, also while nothing moves.
  Deadline deadline{std::chrono::steady_clock::now() + limits_.total};
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &check_deadline);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &deadline);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits_.stall.count()));

  Slist headers;
  for (const auto& [name, value] : request.headers) {
    append(headers, value.empty() ? name + ";" : name + ": " + value);  // "Name;" is how curl sends an empty value
  }
  append(headers, "Expect:");  // small JSON bodies go at once, without a 100-continue round trip
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

  // Methods other than GET and HEAD always send a body, an empty one when
  // none is given, so the request carries its length.
  const bool bodyless = request.method == "GET" || request.method == "HEAD";
  if (request.body || !bodyless) {
    const std::string& body = request.body ? *request.body : std::string();
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
  }
  if (request.method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (request.method == "GET" && !request.body) {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (request.method != "POST") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  if (!test_.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, test_.ca_file.c_str());
  Slist connect_to;
  for (const auto& entry : test_.connect_to) append(connect_to, entry);
  if (connect_to) curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connect_to.get());

  const CURLcode rc = curl_easy_perform(curl);
  if (body.over || rc == CURLE_FILESIZE_EXCEEDED) {
    return {.error = "响应过大（超过 " + std::to_string(limits_.max_body_mib) + " MiB）"};
  }
  if (deadline.passed) return {.error = "请求超时（超过 " + seconds_text(limits_.total) + "）"};
  if (rc == CURLE_OPERATION_TIMEDOUT) return {.error = timeout_text(curl, limits_)};
  if (rc != CURLE_OK) return {.error = curl_failure_text(rc, error)};
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  char* target = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target) answer.redirect_to = target;
  return answer;
}

}  // namespace kestrova
