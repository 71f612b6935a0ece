// Runs one command of the command table through the dispatcher with a real
// runtime, the way the page's call would, and prints its answer and how long
// it took from dispatch to answer, as one JSON line:
//   kestrova-media-bench <command> '<json arguments>'
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <thread>

#include "app/dispatcher.h"
#include "command/testing/null_services.h"
#include "runtime/runtime.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: kestrova-media-bench <command> <json arguments>\n";
    return 2;
  }
  const auto args = nlohmann::json::parse(argv[2]);
  kestrova::Runtime runtime;
  kestrova::NullEvents events;
  kestrova::InlineUi ui;
  kestrova::CommandEnv env{runtime, events, ui, kestrova::resolve_app_dirs()};

  // The studio's runtime is long-lived and idle between calls: let the freshly
  // started workers settle and answer one trivial call before timing.
  std::promise<kestrova::Reply> warm;
  kestrova::dispatch_command("path_exists", {{"path", "/"}}, [&](kestrova::Reply r) { warm.set_value(std::move(r)); },
                             env);
  warm.get_future().wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));

  std::promise<kestrova::Reply> answer;
  const auto start = std::chrono::steady_clock::now();
  if (!kestrova::dispatch_command(argv[1], args, [&](kestrova::Reply r) { answer.set_value(std::move(r)); }, env)) {
    std::cerr << "no such command\n";
    return 2;
  }
  const kestrova::Reply reply = answer.get_future().get();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  nlohmann::json line = {{"ok", reply.ok}, {"ms", ms}};
  if (reply.ok) {
    line["value"] = reply.value;
  } else {
    line["error"] = reply.error;
  }
  std::cout << line.dump() << std::endl;
  // Quit at once: the runtime's workers would otherwise be joined.
  std::fflush(nullptr);
  std::_Exit(reply.ok ? 0 : 1);
}
