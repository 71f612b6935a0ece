#pragma once
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "runtime/pool_job.h"

namespace kestrova::receiver {

/// Runs jobs one at a time, in the order given, on the blocking pool. Unlike
/// a strand it stays on its pool thread while more jobs are queued, so a
/// steady stream of jobs costs no thread hand-over between them.
class SerialWorker : public std::enable_shared_from_this<SerialWorker> {
 public:
  explicit SerialWorker(boost::asio::thread_pool& pool) : pool_(pool.get_executor()) {}

  void post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      if (running_) return;
      running_ = true;
    }
    boost::asio::post(pool_, [self = shared_from_this()] { self->run(); });
  }

 private:
  void run() {
    for (;;) {
      std::function<void()> job;
      {
        std::lock_guard lock(mutex_);
        if (jobs_.empty()) {
          running_ = false;
          return;
        }
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      run_guarded(job);
    }
  }

  boost::asio::thread_pool::executor_type pool_;
  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
  bool running_ = false;
};

}  // namespace kestrova::receiver
