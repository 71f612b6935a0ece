#pragma once
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/socket_base.hpp>

#include <algorithm>
#include <cstddef>

namespace kestrova::receiver {

/// The receive low watermark of one connection's socket: how much must have
/// arrived before the socket reports it readable (or it is short of room, or
/// ended). A read that gathers a piece waits for a good part of the rest at
/// once, not for each segment of a sender that trickles.
///
/// It stays raised from one gathering wait to the next: lowering it while
/// bytes wait makes the socket signal them, and the next wait would end at
/// once for nothing. Every wait for a first byte lowers it first.
class ReceiveWatermark {
 public:
  /// A gathering wait wakes for the rest it wants, up to this much: a paced
  /// sender then wakes it about twice per piece. Less made it wake every few
  /// hundred KiB, each wake costing about as much as reading them.
  static constexpr std::size_t kGatherAtMost = 1024 * 1024;

  explicit ReceiveWatermark(boost::asio::ip::tcp::socket& socket) : socket_(socket) {}

  /// Readiness from now on means at least one byte has arrived.
  void wake_for_first_byte() { wake_for(1); }
  /// Readiness from now on means `wanted` bytes more, or `kGatherAtMost`, have arrived.
  void wake_for_rest(std::size_t wanted) { wake_for(std::clamp<std::size_t>(wanted, 1, kGatherAtMost)); }

 private:
  void wake_for(std::size_t bytes) {
    if (bytes == bytes_) return;
    boost::system::error_code ignored;
    socket_.set_option(boost::asio::socket_base::receive_low_watermark(static_cast<int>(bytes)), ignored);
    bytes_ = bytes;
  }

  boost::asio::ip::tcp::socket& socket_;
  std::size_t bytes_ = 1;
};

}  // namespace kestrova::receiver
