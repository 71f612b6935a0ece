#include "runtime/runtime.h"

#include <pthread.h>

#include <algorithm>
#include <csignal>

namespace kestrova {

unsigned Runtime::default_workers() {
  // Dialogs and credential-store calls hold their worker while they wait, so
  // keep a few spare even on a small machine.
  return std::max(4u, std::thread::hardware_concurrency());
}

Runtime::Runtime(unsigned workers, unsigned blocking_threads)
    : guard_(asio::make_work_guard(io_)),
      network_guard_(asio::make_work_guard(network_)),
      media_guard_(asio::make_work_guard(media_)),
      blocking_(blocking_threads) {
  threads_.reserve(workers + 2);
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(io_); });
  threads_.emplace_back([this] { work(network_); });
  threads_.emplace_back([this] {
    // The media server sends with sendfile, which has no flag against
    // SIGPIPE: sending to a player that has gone must fail that call, not end
    // the process. Blocked, the signal only stays pending on this thread.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    work(media_);
  });
}

void Runtime::work(asio::io_context& io) {
  for (;;) {
    try {
      io.run();
      return;
    } catch (...) {
      // A handler threw outside any coroutine's reach (inside a library's
      // composed operation). It is already off the queue, and with it the
      // rest of that operation: the connection or job awaiting it is
      // destroyed and closes; everything else goes on.
    }
  }
}

Runtime::~Runtime() {
  guard_.reset();
  network_guard_.reset();
  media_guard_.reset();
  io_.stop();
  network_.stop();
  media_.stop();
  for (auto& t : threads_) t.join();
  blocking_.stop();
  blocking_.join();
}

}  // namespace kestrova
