#pragma once
// The receiver's LAN protocol as a table: requests and the exact answers and
// events a phone must get. Nothing here knows the transport, so the same
// table runs over every transport the receiver speaks.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/receiver/testing/wire.h"

namespace kestrova::receiver::testing_support {

/// A request sent before the one under test, with the status it must get.
struct Step {
  WireRequest request;
  unsigned status = 200;
};

/// In requests "{token}" stands for the running receiver's token. In the
/// expected body and events "{uuid}" stands for any version-4 UUID and
/// "{media}" for the media folder.
struct ProtocolCase {
  std::string name;
  std::function<void(const std::filesystem::path& media)> disk;  ///< prepares the media folder first
  std::vector<Step> before;
  WireRequest request;
  unsigned status = 200;
  std::optional<std::string> content_type;  ///< nothing: the answer must carry none
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  ///< further headers the answer carries
  std::optional<std::vector<std::string>> events;  ///< "name payload", emitted by `request`
  std::function<void(const std::filesystem::path& media)> check;  ///< the media folder afterwards
};

std::vector<ProtocolCase> protocol_cases();

/// Runs one case against a fresh receiver (its own data folder) over `transport`.
void run_protocol_case(Transport& transport, const ProtocolCase& c);

}  // namespace kestrova::receiver::testing_support
