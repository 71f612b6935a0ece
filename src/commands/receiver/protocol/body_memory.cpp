#include "commands/receiver/protocol/body_memory.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>

namespace kestrova::receiver {

namespace asio = boost::asio;

/// A request waiting for room. Its timer runs on the request's strand; room
/// given back on another thread reaches it through that strand.
struct BodyMemory::Waiter {
  Waiter(const asio::any_io_executor& executor, const Share& share) : timer(executor), share(&share) {}
  asio::steady_timer timer;
  const Share* share;
  bool woken = false;
};


std::size_t BodyMemory::in_use() const {
  std::lock_guard lock(mutex_);
  return in_use_[0] + in_use_[1];
}

BodyMemory::Outcome BodyMemory::take_or_wait(Share& share, std::size_t pool, std::size_t size,
                                             const std::shared_ptr<Waiter>& waiter) {
  std::lock_guard lock(mutex_);
  if (share.closed_) return Outcome::closed;
  const Budget& budget = budgets_[pool];
  // A connection's own room counts towards the total, but never waits for
  // it: at most as many connections as the server keeps open hold it.
  const bool own = pool == BodyMemory::pool(false) && share.in_use_[pool] + size <= own_room_;
  if (own || (share.in_use_[pool] + size <= budget.per_connection && in_use_[pool] + size <= budget.total)) {
    share.in_use_[pool] += size;
    in_use_[pool] += size;
    return Outcome::taken;
  }
  if (std::find(waiters_.begin(), waiters_.end(), waiter) == waiters_.end()) waiters_.push_back(waiter);
  return Outcome::waits;
}

bool BodyMemory::take_own(Share& share, std::size_t size) {
  const std::size_t own = pool(false);
  std::lock_guard lock(mutex_);
  if (share.closed_ || share.in_use_[own] + size > own_room_) return false;
  share.in_use_[own] += size;
  in_use_[own] += size;
  return true;
}

void BodyMemory::close(Share& share) {
  std::vector<std::shared_ptr<Waiter>> woken;
  {
    std::lock_guard lock(mutex_);
    share.closed_ = true;
    std::erase_if(waiters_, [&](const auto& waiter) {
      if (waiter->share != &share) return false;
      woken.push_back(waiter);
      return true;
    });
  }
  wake(std::move(woken));
}

void BodyMemory::forget(const std::shared_ptr<Waiter>& waiter) {
  std::lock_guard lock(mutex_);
  std::erase(waiters_, waiter);
}

void BodyMemory::give_back(Share& share, std::size_t pool, std::size_t size) {
  std::vector<std::shared_ptr<Waiter>> woken;
  {
    std::lock_guard lock(mutex_);
    share.in_use_[pool] -= size;
    in_use_[pool] -= size;
    woken.swap(waiters_);
  }
  // Every waiter tries again; those that still do not fit wait anew.
  wake(std::move(woken));
}

void BodyMemory::wake(std::vector<std::shared_ptr<Waiter>> waiters) {
  for (auto& waiter : waiters) {
    asio::post(waiter->timer.get_executor(), [waiter] {
      waiter->woken = true;
      waiter->timer.cancel();
    });
  }
}

BodyMemory::Hold::~Hold() {
  if (size_ > 0) share_.memory().give_back(share_, pool_, size_);
}

bool BodyMemory::Hold::take_own(std::size_t size) {
  if (size_ > 0 || !share_.memory().take_own(share_, size)) return false;
  size_ = size;
  pool_ = BodyMemory::pool(false);
  return true;
}

asio::awaitable<bool> BodyMemory::Hold::take(std::size_t size, bool token_shown,
                                             std::chrono::steady_clock::time_point deadline) {
  BodyMemory& memory = share_.memory();
  // What the hold has from its own room counts towards `size`; the rest
  // comes from the budget the room came from.
  const std::size_t pool = size_ > 0 ? pool_ : BodyMemory::pool(token_shown);
  if (size <= size_) co_return true;
  const std::size_t more = size - size_;
  const auto waiter = std::make_shared<Waiter>(co_await asio::this_coro::executor, share_);
  for (;;) {
    const Outcome outcome = memory.take_or_wait(share_, pool, more, waiter);
    if (outcome == Outcome::taken) break;
    if (outcome == Outcome::closed) co_return false;
    waiter->timer.expires_at(deadline);
    co_await waiter->timer.async_wait(asio::as_tuple(asio::use_awaitable));
    if (!std::exchange(waiter->woken, false) && std::chrono::steady_clock::now() >= deadline) {
      memory.forget(waiter);
      co_return false;
    }
  }
  size_ = size;
  pool_ = pool;
  co_return true;
}

}  // namespace kestrova::receiver
