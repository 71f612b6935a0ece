#pragma once
#include <string>
#include <vector>

#include "platform/https_transport.h"

namespace kestrova {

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
  explicit CurlHttpsTransport(TestSettings test);
  HttpsAnswer send(const HttpsExchange& exchange) override;

 private:
  TestSettings test_;
};

}  // namespace kestrova
