#pragma once
#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include <string_view>

#include "command/reply.h"
#include "host/services/https_allow_list.h"
#include "platform/https_transport.h"

namespace kestrova {

/// The page's HTTPS client. Its name is outside the command table's names,
/// so the dispatcher never sees it and still declines every unknown name.
inline constexpr std::string_view kHttpsFetchService = "https_fetch";

/// Host services the page calls over the same bridge as the commands.
class HostServices {
 public:
  /// Requests wait on the network on `network_threads` threads of the
  /// service's own, never on the runtime's blocking pool: over a dead link
  /// they would otherwise starve the player's bytes, uploads and file commands.
  HostServices(HttpsTransport& https, HttpsAllowList allow, unsigned network_threads = 4);
  ~HostServices();
  HostServices(const HostServices&) = delete;
  HostServices& operator=(const HostServices&) = delete;

  /// Takes a call that names a host service: starts it on the service's own
  /// threads and answers through `respond` once, later. Returns false, and
  /// never calls `respond`, for every other name.
  bool take(std::string_view name, const nlohmann::json& args, Responder respond);

 private:
  HttpsTransport& https_;
  HttpsAllowList allow_;
  boost::asio::thread_pool network_;
};

}  // namespace kestrova
