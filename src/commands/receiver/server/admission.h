#pragma once
#include <boost/asio/ip/address.hpp>

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>

namespace kestrova::receiver {

/// An open connection, as admission weighs it.
struct OpenConnection {
  boost::asio::ip::address peer;
  std::chrono::steady_clock::time_point accepted_at;
  bool token_shown = false;
  /// Connections of the same address that ended lately without the token
  /// (see AddressChurn).
  std::size_t address_churn = 0;
};

/// What becomes of a connection just accepted.
struct Admission {
  bool admitted = false;
  /// Of the open connections, the one closed to make room for it, whatever
  /// that one is doing.
  std::optional<std::size_t> makes_room;
};

/// Who gets a place among the open connections. The receiver listens on
/// the LAN, so a peer that has not shown the token must not keep out one
/// that will: the phone, at an address of its own. A newcomer has shown
/// nothing yet.
/// - Below both limits it is admitted.
/// - At the limit for its address, the connection of that address that has
///   gone longest without the token makes room.
/// - At the overall limit, the room comes from the heaviest address, its
///   oldest connection without the token; among addresses as heavy, the
///   oldest such connection. An address weighs the connections it holds
///   without the token plus those it had end so lately. A peer that holds
///   many connections, or that reconnects as fast as it is pushed out, gives
///   its own before it can push out the one connection of an address that
///   did neither, though that one is older and has not spoken yet: the
///   phone's first request may come a few round trips after it connected.
/// A connection that has shown the token never makes room; when no other
/// can, the newcomer is closed.
Admission admit(std::span<const OpenConnection> open, const boost::asio::ip::address& peer,
                std::size_t max_connections, std::size_t max_per_peer);

}  // namespace kestrova::receiver
