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
/// - At the overall limit, the room comes from the address that holds the
///   most connections without the token, its oldest: a peer that opens many
///   connections, however fast it reconnects, cannot push out the single
///   one of another while it has more.
/// A connection that has shown the token never makes room; when no other
/// can, the newcomer is closed.
Admission admit(std::span<const OpenConnection> open, const boost::asio::ip::address& peer,
                std::size_t max_connections, std::size_t max_per_peer);

}  // namespace kestrova::receiver
