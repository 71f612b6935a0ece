#pragma once
#include <boost/asio/post.hpp>

#include <exception>
#include <functional>
#include <string_view>
#include <utility>

namespace kestrova {

/// Hears the text of an exception that a guarded job threw.
using JobFailed = std::function<void(std::string_view what)>;

/// Runs `job` so that no exception leaves it: one that escapes a pool or
/// main-loop thread ends the whole process. `failed`, when given, hears what
/// was thrown; whatever it throws in turn is dropped as well.
template <class Job>
void run_guarded(Job& job, const JobFailed& failed = {}) noexcept {
  try {
    try {
      job();
    } catch (const std::exception& e) {
      if (failed) failed(e.what());
    } catch (...) {
      if (failed) failed("未知错误");
    }
  } catch (...) {
  }
}

/// Posts `job` to `where` (an executor or an execution context such as a
/// thread pool); it runs through run_guarded. Every job handed to a thread
/// pool goes this way.
template <class Where, class Job>
void post_guarded(Where&& where, Job job, JobFailed failed = {}) {
  boost::asio::post(std::forward<Where>(where), [job = std::move(job), failed = std::move(failed)]() mutable {
    run_guarded(job, failed);
  });
}

}  // namespace kestrova
