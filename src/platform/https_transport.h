#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrova {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

/// One HTTPS request, sent as it stands.
struct HttpsRequest {
  std::string url;
  std::string method;
  HttpHeaders headers;
  std::optional<std::string> body;
};

/// What came back: the status, the absolute target of a redirect (not
/// followed), and the body; or the reason no answer came.
struct HttpsAnswer {
  long status = 0;
  std::optional<std::string> redirect_to;
  std::string body;
  std::optional<std::string> error;
};

/// Sends one HTTPS request with the peer's certificate and name verified.
/// It follows no redirect and refuses every scheme but https. Blocks until
/// the answer is complete.
class HttpsTransport {
 public:
  virtual ~HttpsTransport() = default;
  virtual HttpsAnswer send(const HttpsRequest& request) = 0;
};

}  // namespace kestrova
