#include "host/services/host_services.h"

#include <boost/asio/post.hpp>

#include "host/services/https_fetch.h"

namespace kestrova {

HostServices::HostServices(Runtime& runtime, HttpsTransport& https, HttpsAllowList allow)
    : runtime_(runtime), https_(https), allow_(std::move(allow)) {}

bool HostServices::take(std::string_view name, const nlohmann::json& args, Responder respond) {
  if (name != kHttpsFetchService) return false;
  // A request may wait long on the network; it holds a blocking thread, not a worker.
  boost::asio::post(runtime_.blocking_pool(), [this, args, respond = std::move(respond)] {
    auto request = parse_fetch_request(args);
    if (auto* refused = std::get_if<std::string>(&request)) return respond(Reply::failure(std::move(*refused)));
    auto answer = fetch_https(std::get<FetchRequest>(std::move(request)), https_, allow_);
    if (auto* error = std::get_if<std::string>(&answer)) return respond(Reply::failure(std::move(*error)));
    respond(Reply::success(std::move(std::get<nlohmann::json>(answer))));
  });
  return true;
}

}  // namespace kestrova
