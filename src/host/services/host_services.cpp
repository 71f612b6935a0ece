#include "host/services/host_services.h"

#include <memory>
#include <utility>

#include "runtime/pool_job.h"
#include "host/services/https_fetch.h"

namespace kestrova {
namespace {

/// A page call that is answered once: the failure path of a job that threw
/// while answering must not answer again.
class OneAnswer {
 public:
  explicit OneAnswer(Responder respond) : respond_(std::move(respond)) {}
  void operator()(Reply reply) {
    if (std::exchange(answered_, true)) return;
    respond_(std::move(reply));
  }

 private:
  Responder respond_;
  bool answered_ = false;
};

}  // namespace

HostServices::HostServices(HttpsTransport& https, HttpsAllowList allow, unsigned network_threads)
    : https_(https), allow_(std::move(allow)), network_(network_threads) {}

HostServices::~HostServices() { network_.join(); }

bool HostServices::take(std::string_view name, const nlohmann::json& args, Responder respond) {
  if (name != kHttpsFetchService) return false;
  // Shared by the job and its failure path, which run one after the other on one thread.
  auto answer = std::make_shared<OneAnswer>(std::move(respond));
  post_guarded(
      network_,
      [this, args, answer] {
        auto request = parse_fetch_request(args);
        if (auto* refused = std::get_if<std::string>(&request)) return (*answer)(Reply::failure(std::move(*refused)));
        auto fetched = fetch_https(std::get<FetchRequest>(std::move(request)), https_, allow_);
        if (auto* error = std::get_if<std::string>(&fetched)) return (*answer)(Reply::failure(std::move(*error)));
        (*answer)(Reply::success(std::move(std::get<nlohmann::json>(fetched))));
      },
      [answer](std::string_view what) { (*answer)(Reply::failure("网络请求失败：" + std::string(what))); });
  return true;
}

}  // namespace kestrova
