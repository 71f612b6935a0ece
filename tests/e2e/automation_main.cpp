// The studio as the end-to-end tests drive it: the product itself, plus
// WebDriver automation, a heartbeat event to prove native events reach the
// page, and an HTTPS client that can be pointed at the tests' own account
// service. Never shipped.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/startup.h"
#include "platform/https_transport_curl.h"

namespace {

/// With KESTROVA_E2E_API_CA and KESTROVA_E2E_API_PORT set, both API hosts
/// resolve to that port on 127.0.0.1 and only that CA is trusted; the names,
/// the https scheme and the allow-list stay those of the product.
kestrova::HttpsTransport* test_service_transport() {
  const char* ca = std::getenv("KESTROVA_E2E_API_CA");
  const char* port = std::getenv("KESTROVA_E2E_API_PORT");
  if (!ca || !port) return nullptr;
  kestrova::CurlHttpsTransport::TestSettings settings;
  settings.ca_file = ca;
  for (const char* host : {KESTROVA_E2E_API_HOST_PRIMARY, KESTROVA_E2E_API_HOST_SECONDARY}) {
    settings.connect_to.push_back(std::string(host) + ":443:127.0.0.1:" + port);
  }
  return new kestrova::CurlHttpsTransport(settings);
}

}  // namespace

int main() {
  kestrova::HostOptions options;
  options.automation = true;
  options.https = test_service_transport();
  options.on_open = [](kestrova::EventSink& events) {
    std::thread([&events] {
      for (unsigned beat = 1;; ++beat) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        events.emit("e2e://heartbeat", {{"beat", beat}});
      }
    }).detach();
  };
  kestrova::run(options);
}
