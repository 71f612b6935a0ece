#pragma once
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace kestrova::receiver {

/// The memory that request bodies held whole (the JSON ones) may take. They
/// are read before any token is checked, so a peer could otherwise make the
/// receiver hold as many of them as it opens requests: each body first sets
/// its room aside, within a share per connection and a total for the whole
/// receiver, and waits while there is none. A body also has a time by which
/// it must have arrived whole, so a slow sender cannot keep its room.
class BodyMemory {
 public:
  BodyMemory(std::size_t per_connection, std::size_t total, std::chrono::milliseconds arrival_time)
      : per_connection_(per_connection), total_(total), arrival_time_(arrival_time) {}

  /// How long a body held whole may take to arrive, waiting for room included.
  std::chrono::milliseconds arrival_time() const { return arrival_time_; }
  /// Bytes set aside now, by every connection together.
  std::size_t in_use() const;

  /// One connection's part of the memory; outlives the requests it serves.
  class Share {
   public:
    explicit Share(std::shared_ptr<BodyMemory> memory) : memory_(std::move(memory)) {}
    Share(const Share&) = delete;
    BodyMemory& memory() const { return *memory_; }

   private:
    friend class BodyMemory;
    std::shared_ptr<BodyMemory> memory_;
    std::size_t in_use_ = 0;  ///< guarded by the memory's lock
  };

  /// The room of one request; given back when the hold goes.
  class Hold {
   public:
    explicit Hold(Share& share) : share_(share) {}
    Hold(const Hold&) = delete;
    ~Hold();

    /// Sets `size` bytes aside, waiting on the caller's executor until they
    /// fit; false when `deadline` came first. Once per hold: a request that
    /// holds part of its room never waits for the rest, so requests cannot
    /// each hold a part and wait for one another.
    boost::asio::awaitable<bool> take(std::size_t size, std::chrono::steady_clock::time_point deadline);

   private:
    Share& share_;
    std::size_t size_ = 0;
  };

 private:
  struct Waiter;

  /// Sets `size` aside for `share` when it fits; else `waiter` is told of the next room given back.
  bool take_or_wait(Share& share, std::size_t size, const std::shared_ptr<Waiter>& waiter);
  void forget(const std::shared_ptr<Waiter>& waiter);
  void give_back(Share& share, std::size_t size);

  const std::size_t per_connection_;
  const std::size_t total_;
  const std::chrono::milliseconds arrival_time_;
  mutable std::mutex mutex_;
  std::size_t in_use_ = 0;
  std::vector<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace kestrova::receiver
