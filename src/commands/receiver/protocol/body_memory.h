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
///
/// Bodies on a connection whose peer has not shown the token draw on a
/// budget of their own, so such peers cannot take the room or the time that
/// the phone's requests need. Each such connection also has a little room
/// that never waits on others: the phone's session body, which carries the
/// token and so always comes before it, fits in it, whether or not its
/// length was announced.
class BodyMemory {
 public:
  /// What the bodies of one kind may set aside: on one connection, on all
  /// together, and how long one may take to arrive, waiting for room included.
  struct Budget {
    std::size_t per_connection = 0;
    std::size_t total = 0;
    std::chrono::milliseconds arrival_time{0};
  };

  /// `own_room`: what a connection without the token may always set aside.
  BodyMemory(Budget with_token, Budget before_token, std::size_t own_room)
      : budgets_{with_token, before_token}, own_room_(own_room) {}

  /// The budget of bodies on a connection that has shown the token, or not.
  const Budget& budget(bool token_shown) const { return budgets_[pool(token_shown)]; }
  /// What a connection may always set aside without waiting on others: only
  /// one whose peer has not shown the token has such room.
  std::size_t own_room(bool token_shown) const { return token_shown ? 0 : own_room_; }
  /// Bytes set aside now, by every connection together.
  std::size_t in_use() const;

  /// One connection's part of the memory; outlives the requests it serves.
  class Share {
   public:
    explicit Share(std::shared_ptr<BodyMemory> memory) : memory_(std::move(memory)) {}
    Share(const Share&) = delete;
    BodyMemory& memory() const { return *memory_; }
    /// No more body comes on the connection: its requests that wait for
    /// room stop waiting (and get none), so they end with it.
    void close() { memory_->close(*this); }

   private:
    friend class BodyMemory;
    std::shared_ptr<BodyMemory> memory_;
    // Guarded by the memory's lock.
    std::size_t in_use_[2] = {0, 0};  ///< by budget
    bool closed_ = false;
  };

  /// The room of one request; given back when the hold goes.
  class Hold {
   public:
    explicit Hold(Share& share) : share_(share) {}
    Hold(const Hold&) = delete;
    ~Hold();

    /// Sets `size` bytes aside from the connection's own room, without
    /// waiting; false when it has no such room or not that much left. For a
    /// hold that holds nothing yet.
    bool take_own(std::size_t size);
    /// Sets room for `size` bytes in all aside from the budget for a
    /// connection that has shown the token or not (for a hold that has part
    /// of its room: the budget that part came from), waiting on the caller's
    /// executor until it fits; false when `deadline` came first or the share
    /// was closed. A hold waits at most once, holding at most what it took
    /// from its connection's own room: those rooms together leave most of the
    /// budget to the waiters (see ConnectionLimits), so requests cannot each
    /// hold a part and wait for one another.
    boost::asio::awaitable<bool> take(std::size_t size, bool token_shown,
                                      std::chrono::steady_clock::time_point deadline);
    /// Bytes set aside now.
    std::size_t size() const { return size_; }

   private:
    Share& share_;
    std::size_t size_ = 0;
    std::size_t pool_ = 0;
  };

 private:
  struct Waiter;
  enum class Outcome { taken, waits, closed };

  static std::size_t pool(bool token_shown) { return token_shown ? 0 : 1; }
  /// Sets `size` aside for `share` from a budget when it fits; else `waiter`
  /// is told of the next room given back, or of the share's close.
  Outcome take_or_wait(Share& share, std::size_t pool, std::size_t size, const std::shared_ptr<Waiter>& waiter);
  bool take_own(Share& share, std::size_t size);
  void close(Share& share);
  /// Each waiter tries again on its own executor.
  static void wake(std::vector<std::shared_ptr<Waiter>> waiters);
  void forget(const std::shared_ptr<Waiter>& waiter);
  void give_back(Share& share, std::size_t pool, std::size_t size);

  const Budget budgets_[2];
  const std::size_t own_room_;
  mutable std::mutex mutex_;
  std::size_t in_use_[2] = {0, 0};
  std::vector<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace kestrova::receiver
