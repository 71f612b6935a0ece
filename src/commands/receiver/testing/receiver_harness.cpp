/*
 * Creates a temporary folder with mkdtemp and removes it recursively on destruction, and runs an
 * in-process receiver over that folder. start asks the receiver slot to listen on loopback and
 * keeps the port and token from its reply; stop, also run by the destructor, waits up to twenty
 * seconds for the returned server's listener to close.
 */
#include "commands/receiver/testing/receiver_harness.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "commands/receiver/receiver_slot.h"

namespace kestrova::receiver::testing_support {

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrova-receiver-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs the string's writable buffer.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

ReceiverHarness::ReceiverHarness(ConnectionLimits limits)
    : data_(folder_.path() / "data" / "com.kestrova.studio"),
      env_{runtime, events, ui_, AppDirs{data_, folder_.path() / "cache"}},
      limits_(limits) {}

ReceiverHarness::~ReceiverHarness() { stop(); }

void ReceiverHarness::start() {
  const Reply reply = start_receiver(env_, {boost::asio::ip::address_v4::loopback(), limits_});
  // A failed ASSERT returns from start at once, leaving port_ and token_ as they were.
  ASSERT_TRUE(reply.ok) << reply.error;
  port_ = reply.value["port"].get<std::uint16_t>();
  token_ = reply.value["token"].get<std::string>();
}

void ReceiverHarness::stop() {
  if (auto server = stop_receiver()) {
    EXPECT_TRUE(server->wait_closed(std::chrono::seconds(20)));
  }
}

}  // namespace kestrova::receiver::testing_support
