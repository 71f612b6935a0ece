#pragma once
#include <boost/asio/ip/address_v4.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "command/command_env.h"
#include "command/reply.h"
#include "commands/receiver/server/connection_limits.h"
#include "commands/receiver/server/receiver_server.h"

namespace kestrova::receiver {

/// The receiver that runs, as the slot keeps it.
struct RunningReceiver {
  std::string token;
  std::uint16_t port = 0;
  std::shared_ptr<ReceiverServer> server_task;
};

/// The process-wide slot: at most one receiver runs. Its lock is never held
/// together with a lock of a receiver's state, and nothing under it waits on
/// the network or on another task.
struct ReceiverSlot {
  std::mutex lock;
  std::optional<RunningReceiver> running;
};

/// The one slot of the process.
extern ReceiverSlot process_receiver_slot;

/// How a receiver listens. The commands use the defaults (every IPv4
/// interface, the limits of a LAN service); tests listen on loopback with
/// short timeouts.
struct ReceiverOptions {
  boost::asio::ip::address_v4 listen_address = boost::asio::ip::address_v4::any();
  ConnectionLimits limits;
};

/// Starts a receiver unless one runs, and answers its `ReceiverInfo` (port,
/// token, addresses, QR payload) or the start's error text. Refuses when the
/// calling page is already gone (CallerPage).
Reply start_receiver(CommandEnv& env, const ReceiverOptions& options = {});

/// Empties the slot and asks the receiver's server to stop, without waiting;
/// safe on the main thread. Returns the server that was stopped, if any, for
/// whoever wants to wait.
std::shared_ptr<ReceiverServer> stop_receiver();

}  // namespace kestrova::receiver
