#pragma once
#include <boost/asio/ip/address.hpp>

#include <chrono>
#include <cstddef>
#include <unordered_map>

namespace kestrova::receiver {

/// How many connections of each peer address ended lately without having
/// shown the token, whether the peer closed them or they made room for
/// another. A peer that reconnects as fast as it is pushed out piles these
/// up; the phone, which shows the token on its first request, does not.
///
/// "Lately" is the running period and the one before it, so an ending is
/// remembered for one to two periods. Each period remembers at most
/// `max_addresses` addresses, so a flood of addresses costs bounded memory;
/// an address beyond that goes uncounted until the next period (it weighs
/// as if it had never churned). Time is passed in; not thread-safe.
class AddressChurn {
 public:
  using Clock = std::chrono::steady_clock;

  explicit AddressChurn(Clock::duration period = std::chrono::seconds(10), std::size_t max_addresses = 1024);

  void record(const boost::asio::ip::address& peer, Clock::time_point now);
  std::size_t count(const boost::asio::ip::address& peer, Clock::time_point now);
  /// Addresses remembered, over both periods.
  std::size_t remembered() const { return running_.size() + previous_.size(); }

 private:
  void advance(Clock::time_point now);

  using Counts = std::unordered_map<boost::asio::ip::address, std::size_t>;
  Clock::duration period_;
  std::size_t max_addresses_;
  Clock::time_point running_since_{};
  bool started_ = false;
  Counts running_;
  Counts previous_;
};

}  // namespace kestrova::receiver
