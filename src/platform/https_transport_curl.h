#pragma once
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/https_transport.h"

namespace kestrova {

/// How long and how much one request may take, so that a dead link or an
/// endless answer ends with an error instead of holding a thread for good.
struct HttpsLimits {
  std::chrono::seconds connect{10};  ///< until the TLS session stands
  std::chrono::seconds stall{20};    ///< no byte moving for this long ends the request
  std::chrono::seconds total{60};    ///< the whole request, body included
  std::size_t max_body_mib = 16;     ///< the answer's body, in MiB
};

/// HTTPS through libcurl with the system's certificate store. It keeps no
/// cookies, reads no .netrc, follows no redirect, and writes nothing of a
/// request or answer anywhere.
class CurlHttpsTransport final : public HttpsTransport {
 public:
  /// Settings that only tests use, to reach a local server under a real name.
  struct TestSettings {
    std::string ca_file;                  ///< trust these certificates instead of the system's
    std::vector<std::string> connect_to;  ///< "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT" entries
  };

  CurlHttpsTransport();
  explicit CurlHttpsTransport(TestSettings test, HttpsLimits limits = {});
  /// An answer beyond a limit comes back as an error that names the limit.
  HttpsAnswer send(const HttpsRequest& request) override;

 private:
  TestSettings test_;
  HttpsLimits limits_;
};

}  // namespace kestrova
