#pragma once
#include <nlohmann/json.hpp>

#include <string_view>

#include "app/dispatcher.h"
#include "app/runtime.h"
#include "host/services/https_allow_list.h"
#include "platform/https_transport.h"

namespace kestrova {

/// The page's HTTPS client. Its name is outside the command table's names,
/// so the dispatcher never sees it and still declines every unknown name.
inline constexpr std::string_view kHttpsFetchService = "https_fetch";

/// Host services the page calls over the same bridge as the commands.
class HostServices {
 public:
  HostServices(Runtime& runtime, HttpsTransport& https, HttpsAllowList allow);

  /// Takes a call that names a host service: starts it on the blocking pool
  /// and answers through `respond` once, later. Returns false, and never
  /// calls `respond`, for every other name.
  bool take(std::string_view name, const nlohmann::json& args, Responder respond);

 private:
  Reply fetch(const nlohmann::json& args);

  Runtime& runtime_;
  HttpsTransport& https_;
  HttpsAllowList allow_;
};

}  // namespace kestrova
