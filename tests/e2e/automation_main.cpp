// The studio as the end-to-end tests drive it: the product itself, plus
// WebDriver automation and a heartbeat event to prove native events reach
// the page. Never shipped.
#include <chrono>
#include <thread>

#include "app/startup.h"

int main() {
  kestrova::HostOptions options;
  options.automation = true;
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
