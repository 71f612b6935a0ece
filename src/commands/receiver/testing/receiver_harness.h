#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "command/command_env.h"
#include "command/testing/null_services.h"
#include "runtime/runtime.h"
#include "commands/receiver/server/connection_limits.h"
#include "commands/receiver/testing/recording_events.h"

namespace kestrova::receiver::testing_support {

/// A folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// A receiver run in-process through the receiver slot, listening on
/// 127.0.0.1, with its data folder in a temporary folder and its events
/// recorded.
class ReceiverHarness {
 public:
  explicit ReceiverHarness(ConnectionLimits limits = {});
  ~ReceiverHarness();

  /// Starts a receiver (a new token and port each time after a stop).
  void start();
  /// Stops it and waits until its listener is closed.
  void stop();

  std::uint16_t port() const { return port_; }
  const std::string& token() const { return token_; }
  std::filesystem::path media() const { return data_ / "media"; }
  CommandEnv& env() { return env_; }

  RecordingEvents events;  ///< outlives the runtime, whose tasks emit into it
  Runtime runtime{4, 4};

 private:
  TempFolder folder_;
  std::filesystem::path data_;
  InlineUi ui_;
  CommandEnv env_;
  ConnectionLimits limits_;
  std::uint16_t port_ = 0;
  std::string token_;
};

}  // namespace kestrova::receiver::testing_support
