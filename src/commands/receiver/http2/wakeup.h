#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kestrova::receiver {

/// Lets one coroutine wait until another one on the same strand has news.
/// News that comes while nobody waits is kept for the next wait, so it cannot
/// slip between a check and the wait that follows it.
///
/// News resumes the waiter through a post to the strand, which runs on the
/// thread that brought the news, right after it. A timer cancelled for every
/// piece of news would go through the event loop and wake another thread
/// each time; the timer here only bounds a wait, is set again only when a
/// wait must end sooner than it fires, and a wait that is still pending when
/// it fires late simply sets it again for its own end.
///
/// A parked wait is held here, not by the event loop, so the loop's end
/// would not free it: its coroutine keeps alive what owns this, which keeps
/// the wait. The waits parked on a context are therefore registered with it
/// (`Parked`) and dropped when it shuts down, as its own pending operations are.
class Wakeup {
 public:
  explicit Wakeup(const boost::asio::any_io_executor& executor) : state_(std::make_shared<State>(executor)) {}
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;
  ~Wakeup() { state_->timer.cancel(); }

  /// True on news, false when `timeout` passed without any.
  boost::asio::awaitable<bool> wait(std::chrono::milliseconds timeout = std::chrono::milliseconds::zero()) {
    if (std::exchange(state_->news, false)) co_return true;
    const auto deadline = timeout == std::chrono::milliseconds::zero() ? Clock::time_point::max()
                                                                       : Clock::now() + timeout;
    co_return co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(bool)>(
        // A raw pointer: the owner outlives its waits, and GCC 12 was seen
        // (under valgrind) to destroy a capturing shared_ptr here twice.
        [state = state_.get(), deadline](auto handler) { state->park(std::move(handler), deadline); },
        boost::asio::use_awaitable);
  }

  void notify() {
    if (state_->waiter) {
      state_->resume(true);
    } else {
      state_->news = true;
    }
  }

 private:
  using Clock = std::chrono::steady_clock;

  struct State;

  /// The suspended wait's completion handler, whatever its type.
  struct Waiter {
    virtual ~Waiter() = default;
    virtual void resume(bool news_came) = 0;
  };

  /// The waits parked on one execution context; at its shutdown their
  /// handlers, and with them the coroutines they would resume, are destroyed.
  class Parked final : public boost::asio::execution_context::service {
   public:
    static inline boost::asio::execution_context::id id;
    explicit Parked(boost::asio::execution_context& context) : service(context) {}

    void add(State* state) {
      std::lock_guard lock(mutex_);
      states_.insert(state);
    }
    void remove(State* state) {
      std::lock_guard lock(mutex_);
      states_.erase(state);
    }

   private:
    void shutdown() override {
      std::vector<std::unique_ptr<Waiter>> dropped;
      {
        std::lock_guard lock(mutex_);
        for (State* state : states_) {
          if (state->waiter) dropped.push_back(std::move(state->waiter));
        }
        states_.clear();
      }
      // Outside the lock: dropping a coroutine may destroy the owners of
      // other states, which then unregister.
      dropped.clear();
    }

    std::mutex mutex_;
    std::unordered_set<State*> states_;
  };

  struct State : std::enable_shared_from_this<State> {
    explicit State(const boost::asio::any_io_executor& executor)
        : executor(executor),
          timer(executor),
          parked(boost::asio::use_service<Parked>(boost::asio::query(executor, boost::asio::execution::context))) {}
    ~State() { parked.remove(this); }
    template <typename Handler>
    struct WaiterFor final : Waiter {
      explicit WaiterFor(Handler&& h) : handler(std::move(h)) {}
      void resume(bool news_came) override { std::move(handler)(news_came); }
      Handler handler;
    };

    template <typename Handler>
    void park(Handler&& handler, Clock::time_point until) {
      waiter = std::make_unique<WaiterFor<std::decay_t<Handler>>>(std::forward<Handler>(handler));
      parked.add(this);
      deadline = until;
      arm();
    }

    /// Makes sure the timer fires by the deadline of the pending wait.
    void arm() {
      const Clock::time_point until = deadline;
      if (until == Clock::time_point::max() || (timing && timer.expiry() <= until)) return;
      timer.expires_at(until);
      timing = true;
      timer.async_wait([weak = weak_from_this(), round = ++rounds](const boost::system::error_code&) {
        if (const auto self = weak.lock(); self && round == self->rounds) self->fired();
      });
    }

    void fired() {
      timing = false;
      if (!waiter) return;
      if (Clock::now() >= deadline) return resume(false);
      arm();
    }

    void resume(bool news_came) {
      parked.remove(this);
      boost::asio::post(executor, [w = std::move(waiter), news_came] { w->resume(news_came); });
    }

    boost::asio::any_io_executor executor;
    boost::asio::steady_timer timer;
    Parked& parked;
    std::unique_ptr<Waiter> waiter;
    Clock::time_point deadline;
    bool news = false;
    bool timing = false;       ///< a timer wait is pending
    unsigned long rounds = 0;  ///< the pending timer wait's number; older ones are stale
  };

  std::shared_ptr<State> state_;
};

}  // namespace kestrova::receiver
