/*
 * Counts, per peer address, connections ended during the running period and the one before it. The
 * two maps rotate lazily whenever record or count passes in the time, and the first call only
 * starts the clock.
 */
#include "commands/receiver/server/address_churn.h"

namespace kestrova::receiver {

AddressChurn::AddressChurn(Clock::duration period, std::size_t max_addresses)
    : period_(period), max_addresses_(max_addresses) {}

void AddressChurn::advance(Clock::time_point now) {
  if (!started_) {
    started_ = true;
    running_since_ = now;
    return;
  }
  if (now - running_since_ < period_) return;
  // After a quiet stretch of more than a period the running one is too old to keep as well.
  if (now - running_since_ < 2 * period_) {
    previous_ = std::move(running_);
  } else {
    previous_.clear();
  }
  running_.clear();
  running_since_ = now;
}

void AddressChurn::record(const boost::asio::ip::address& peer, Clock::time_point now) {
  advance(now);
  if (const auto it = running_.find(peer); it != running_.end()) {
    ++it->second;
  } else if (running_.size() < max_addresses_) {
    running_.emplace(peer, 1);
  }
}

std::size_t AddressChurn::count(const boost::asio::ip::address& peer, Clock::time_point now) {
  advance(now);
  std::size_t total = 0;
  if (const auto it = running_.find(peer); it != running_.end()) total += it->second;
  if (const auto it = previous_.find(peer); it != previous_.end()) total += it->second;
  return total;
}

}  // namespace kestrova::receiver
