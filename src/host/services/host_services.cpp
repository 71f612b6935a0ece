#include "host/services/host_services.h"

#include <boost/asio/post.hpp>

#include "host/services/https_fetch.h"

namespace kestrova {

HostServices::HostServices(Runtime& runtime, HttpsTransport& https, HttpsAllowList allow)
    : runtime_(runtime), https_(https), allow_(std::move(allow)) {}

Reply HostServices::fetch(const nlohmann::json& args) {
  auto request = parse_fetch_request(args);
  if (auto* refused = std::get_if<std::string>(&request)) return Reply::failure(std::move(*refused));
  auto answer = fetch_https(std::get<FetchRequest>(std::move(request)), https_, allow_);
  if (auto* error = std::get_if<std::string>(&answer)) return Reply::failure(std::move(*error));
  return Reply::success(std::move(std::get<nlohmann::json>(answer)));
}

bool HostServices::take(std::string_view name, const nlohmann::json& args, Responder respond) {
  if (name != kHttpsFetchService) return false;
  // A request may wait long on the network; it holds a blocking thread, not a worker.
  boost::asio::post(runtime_.blocking_pool(), [this, args, respond = std::move(respond)] {
    // A pool thread that lets an exception out ends the process, so this
    // fetch fails alone, as a command that throws does.
    Reply reply;
    try {
      reply = fetch(args);
    } catch (const std::exception& e) {
      reply = Reply::failure(std::string("命令执行失败: ") + e.what());
    } catch (...) {
      reply = Reply::failure("命令执行失败: 未知错误");
    }
    respond(std::move(reply));
  });
  return true;
}

}  // namespace kestrova
