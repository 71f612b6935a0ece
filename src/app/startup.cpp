#include "app/startup.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/dispatcher.h"
#include "command/page_turns.h"
#include "commands/receiver/receiver_slot.h"
#include "runtime/runtime.h"
#include "host/media_server/media_server.h"
#include "config/identity.h"
#include "host/services/host_services.h"
#include "platform/https_transport_curl.h"
#include "platform/secret_store_libsecret.h"

namespace kestrova {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;
constexpr int kStartupFailure = 101;

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(kStartupFailure);
}

// The context is built on a thread of its own with a large stack; decompressing
// the page must not depend on the main thread's stack size.
std::unique_ptr<AppContext> build_context_on_own_thread() {
  struct Job {
    std::unique_ptr<AppContext> context;
    bool panicked = false;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  const int rc = pthread_create(
      &thread, &attr,
      [](void* arg) -> void* {
        auto* j = static_cast<Job*>(arg);
        try {
          j->context = build_app_context();
        } catch (...) {
          j->panicked = true;
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fail(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_join(thread, nullptr);
  if (job.panicked || !job.context) fail("the generated application context panicked during creation");
  return std::move(job.context);
}

}  // namespace

void run(const HostOptions& options) {
  auto context = build_context_on_own_thread();
  std::unique_ptr<WebHost> host;
  try {
    host = create_web_host(*context, options);
  } catch (const std::exception& e) {
    fail(std::string("启动 Kestrova Studio 失败: ") + e.what());
  }
  auto* runtime = new Runtime();  // lives until the process ends; tasks are dropped with it
  // The page's policy and bridge name the media server, so it listens before
  // the page loads. If it cannot, the page runs without local media and
  // allow_media_path reports why.
  auto* media = new MediaServer(*runtime);
  if (!media->start()) host->allow_local_media(media->origin(), media->base_url());
  auto* env = new CommandEnv{*runtime, host->events(), host->ui(), resolve_app_dirs(), media};
  env->dialogs = &host->dialogs();
  env->secrets = new LibsecretStore(std::string(config::kIdentifier));
  HttpsTransport* https = options.https ? options.https : new CurlHttpsTransport();
  auto* services = new HostServices(*https, build_https_allow_list());
  auto* pages = new PageTurns();
  host->when_page_gone([pages] {
    // The phone receiver is the page's: with its dialog gone, a phone that
    // still holds the code would send into the media folder unseen. The
    // turn ends first, so a start still on its way for that page is refused.
    // The rest stays: ffmpeg jobs finish their files (the studio never ends
    // them, and a new page's request for the same proxy joins the running
    // job or finds the file), and the media server's grants let only this
    // process's page, the next one as well, load what a page was allowed.
    pages->end_turn();
    receiver::stop_receiver();
  });
  try {
    // Host services first: their names are not commands, and the dispatcher
    // must keep declining every name outside its table.
    host->open(env->dirs, [env, services, pages, window = host.get()](std::string_view name, nlohmann::json args,
                                                                     Responder respond) {
      if (name == kReleaseMemoryService) {
        window->release_memory();
        respond(Reply::success());
        return true;
      }
      if (services->take(name, args, respond)) return true;
      return dispatch_command(name, std::move(args), std::move(respond), *env, CallerPage::now(*pages));
    });
  } catch (const std::exception& e) {
    fail(std::string("启动 Kestrova Studio 失败: ") + e.what());
  }
  if (options.on_open) options.on_open(host->events());
  host->run();
  // Closing the window ends the process at once: running tasks are dropped and
  // ffmpeg children keep running on their own.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace kestrova
