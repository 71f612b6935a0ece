#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kestrova::receiver {

/// Bounds of the receiver's server: it listens on the LAN and parses requests
/// before any token is checked, so a peer must not hold resources for free.
/// Tests shorten the times and narrow the windows.
struct ConnectionLimits {
  /// From the start of a request (or of an idle wait) until its header has arrived.
  std::chrono::milliseconds header_timeout{30'000};
  /// Longest wait for the next bytes of a body, and for a peer to take an answer.
  std::chrono::milliseconds body_idle_timeout{60'000};
  /// After an answer that leaves a body unread: how long its rest is taken
  /// and thrown away before closing, so the peer sees the answer, not a reset.
  std::chrono::milliseconds linger_timeout{2'000};
  /// Open connections, and those from one peer address. At either limit a
  /// connection whose peer has not shown the token makes room for the
  /// newcomer (see admission.h); one more is closed as soon as it is
  /// accepted only when no such connection is left.
  std::size_t max_connections = 128;
  std::size_t max_connections_per_peer = 32;
  std::uint32_t header_bytes = 64 * 1024;

  /// Bodies held whole in memory (the JSON ones), over both protocols: what
  /// one connection and all of them together may set aside, and how long one
  /// such body may take to arrive, waiting for room included.
  std::size_t held_bodies_per_connection = 4 * 1024 * 1024;
  std::size_t held_bodies_total = 32 * 1024 * 1024;
  std::chrono::milliseconds held_body_time{30'000};
  /// The same for connections whose peer has not shown the token (the
  /// session's body, which carries it, is always read so): a budget of their
  /// own, so such peers can neither take the room of the phone's bodies nor
  /// make them wait, and a shorter time. Each such connection may always
  /// hold a little without waiting on others, enough for a session body
  /// whether or not its length was announced; the limit on connections
  /// bounds what that adds up to. A body without a length waits for the rest
  /// of its room while it keeps what it has there, so those rooms together
  /// must leave the total room for a whole body.
  std::size_t held_bodies_before_token_total = 8 * 1024 * 1024;
  std::size_t held_body_room_before_token = 16 * 1024;
  std::chrono::milliseconds held_body_time_before_token{10'000};

  /// HTTP/2 flow control: what a peer may send ahead of what was stored.
  /// The connection's window bounds the memory a connection holds. A stream
  /// starts with the small initial window, which is all a peer may send
  /// before the request has room for its body; every open stream may hold
  /// that much beyond the memory for held bodies. An upload's stream then
  /// gets the stream window: as much as the upload keeps in flight (its
  /// 8 MiB of pieces), so the peer never sends more than the upload has
  /// room for and nothing is copied through a queue. nghttp2 sends the
  /// WINDOW_UPDATE once half of it is stored, while the other half still
  /// keeps the upload's workers busy.
  std::uint32_t http2_initial_stream_window = 16 * 1024;
  std::uint32_t http2_stream_window = 8 * 1024 * 1024;
  std::uint32_t http2_connection_window = 32 * 1024 * 1024;
  std::uint32_t http2_max_streams = 100;
  /// Until its peer shows the token, a connection may open only this many
  /// streams, and its window stays the protocol's starting one (64 KiB):
  /// what it can make the receiver hold unread is bounded however many
  /// streams it opens. The phone shows the token on its first request.
  std::uint32_t http2_max_streams_before_token = 4;
  /// The largest DATA frame a peer may send. A frame's payload reaches the
  /// body as it arrives, never held whole, so a large one costs no memory;
  /// it only spares the peer and the session a frame header and a round of
  /// callbacks every 16 KiB.
  std::uint32_t http2_max_frame_size = 1024 * 1024;
};

// A body without a length fills its connection's own room before its
// stream's window is widened (the peer may have sent a whole starting window
// already, which a narrower one would turn into a flow-control error), so
// that window must let the peer fill the room.
static_assert(ConnectionLimits{}.http2_initial_stream_window >= ConnectionLimits{}.held_body_room_before_token);

}  // namespace kestrova::receiver
