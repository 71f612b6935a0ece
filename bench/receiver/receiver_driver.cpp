// Runs one receiver on 127.0.0.1 outside the studio, for the benchmark: its
// data folder is the first argument, the pairing information goes to standard
// output as one JSON line, and the receiver stops when standard input ends.

#include <chrono>
#include <iostream>
#include <string>

#include "command/command_env.h"
#include "command/testing/null_services.h"
#include "commands/receiver/receiver_slot.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " DATA_FOLDER\n";
    return 2;
  }
  kestrova::Runtime runtime;
  kestrova::NullEvents events;
  kestrova::InlineUi ui;
  const std::filesystem::path data = argv[1];
  kestrova::CommandEnv env{runtime, events, ui, kestrova::AppDirs{data, data / "cache"}};
  const auto reply =
      kestrova::receiver::start_receiver(env, {boost::asio::ip::address_v4::loopback(), {}});
  if (!reply.ok) {
    std::cerr << reply.error << "\n";
    return 1;
  }
  std::cout << reply.value.dump() << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
  }
  if (auto server = kestrova::receiver::stop_receiver()) server->wait_closed(std::chrono::seconds(10));
  return 0;
}
