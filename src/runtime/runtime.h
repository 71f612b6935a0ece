#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestrova {

namespace asio = boost::asio;

/// The asynchronous runtime: worker threads that run every command as a task,
/// a separate pool for blocking file work so it never stalls a worker, and
/// event loops on threads of their own for the network servers.
class Runtime {
 public:
  explicit Runtime(unsigned workers = default_workers(), unsigned blocking_threads = 16);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context& io() { return io_; }
  asio::any_io_executor executor() { return io_.get_executor(); }
  asio::thread_pool& blocking_pool() { return blocking_; }
  /// For servers that mostly hand bytes on between the network and the
  /// blocking pool (the phone receiver). Run by the worker pool, each of
  /// their many small steps would be queued for any worker and wake an idle
  /// one, which finds the work taken or takes it to a cold cache; on a loop
  /// with one thread a step queued from that thread stays there and wakes
  /// nobody. One thread carries far more than a LAN brings, since the heavy
  /// work (hashing, writing) is on the blocking pool.
  asio::any_io_executor network_executor() { return network_.get_executor(); }
  /// For the media server, which sends straight from the page cache on its
  /// loop thread: a seek is answered without a hop to another thread, and
  /// neither server waits behind the other's work. Its one thread blocks
  /// SIGPIPE.
  asio::any_io_executor media_executor() { return media_.get_executor(); }

  /// Runs `f` on the blocking pool and resumes the caller on its own executor.
  /// Exceptions thrown by `f` come back at the co_await.
  template <class F>
  asio::awaitable<std::invoke_result_t<F>> run_blocking(F f) {
    using R = std::invoke_result_t<F>;
    co_return co_await asio::co_spawn(blocking_.get_executor(), call<R, F>(std::move(f)), asio::use_awaitable);
  }

  static unsigned default_workers();

 private:
  /// Runs handlers until the runtime stops; a handler that throws ends only
  /// its own work, never the worker.
  static void work(asio::io_context& io);

  // Workaround, GCC 12 coroutine captures: GCC 12.2 (Debian 12's compiler)
  // destroys a capturing coroutine lambda's by-value captures twice when
  // co_spawn moves the lambda, and also by-value captures of temporaries in
  // a lambda handed to run_blocking from a coroutine. Hence this plain
  // coroutine function, and lambdas given to run_blocking from coroutines
  // capture by reference. Remove once the oldest supported compiler is GCC 13
  // or later and the runtime and receiver tests pass under AddressSanitizer
  // with by-value captures.
  template <class R, class F>
  static asio::awaitable<R> call(F f) {
    co_return f();
  }

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  /// Told it has one thread: it then queues what that thread posts locally.
  asio::io_context network_{1};
  asio::executor_work_guard<asio::io_context::executor_type> network_guard_;
  asio::io_context media_{1};
  asio::executor_work_guard<asio::io_context::executor_type> media_guard_;
  asio::thread_pool blocking_;
  std::vector<std::thread> threads_;
};

}  // namespace kestrova
