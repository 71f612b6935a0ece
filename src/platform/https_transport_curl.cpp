#include "platform/https_transport_curl.h"

#include <curl/curl.h>

#include <memory>

namespace kestrova {
namespace {

struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

void append(Slist& list, const std::string& line) { list.reset(curl_slist_append(list.release(), line.c_str())); }

size_t collect(char* data, size_t size, size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

}  // namespace

CurlHttpsTransport::CurlHttpsTransport() : CurlHttpsTransport(TestSettings{}) {}

CurlHttpsTransport::CurlHttpsTransport(TestSettings test) : test_(std::move(test)) {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
}

HttpsAnswer CurlHttpsTransport::send(const HttpsExchange& exchange) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), &curl_easy_cleanup);
  if (!handle) return {.error = "cannot start a request"};
  CURL* curl = handle.get();
  HttpsAnswer answer;
  char error[CURL_ERROR_SIZE] = "";

  curl_easy_setopt(curl, CURLOPT_URL, exchange.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads must not get SIGALRM
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);

  Slist headers;
  for (const auto& [name, value] : exchange.headers) {
    append(headers, value.empty() ? name + ";" : name + ": " + value);  // "Name;" is how curl sends an empty value
  }
  append(headers, "Expect:");  // small JSON bodies go at once, without a 100-continue round trip
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

  // Methods other than GET and HEAD always send a body, an empty one when
  // none is given, so the request carries its length.
  const bool bodyless = exchange.method == "GET" || exchange.method == "HEAD";
  if (exchange.body || !bodyless) {
    const std::string& body = exchange.body ? *exchange.body : std::string();
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
  }
  if (exchange.method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (exchange.method == "GET" && !exchange.body) {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (exchange.method != "POST") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, exchange.method.c_str());
  }

  if (!test_.ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, test_.ca_file.c_str());
  Slist connect_to;
  for (const auto& entry : test_.connect_to) append(connect_to, entry);
  if (connect_to) curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connect_to.get());

  const CURLcode rc = curl_easy_perform(curl);
  if (rc != CURLE_OK) return {.error = error[0] ? std::string(error) : curl_easy_strerror(rc)};
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  char* target = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target) answer.redirect_to = target;
  return answer;
}

}  // namespace kestrova
