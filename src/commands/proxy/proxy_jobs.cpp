#include "commands/proxy/proxy_jobs.h"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <exception>
#include <utility>

namespace kestrova::commands {

namespace asio = boost::asio;

void ProxyJobs::answer(Joined joined, Reply reply) {
  asio::post(joined.home, [resume = std::move(joined.resume), reply = std::move(reply)]() mutable {
    std::move(resume)(std::move(reply));
  });
}

// Not a coroutine: the initiation runs when the caller awaits, so no
// coroutine frame of this function holds the job or the initiation.
asio::awaitable<Reply> ProxyJobs::join(std::shared_ptr<Job> job) {
  return asio::async_initiate<decltype(asio::use_awaitable), void(Reply)>(
      [this, job = std::move(job)](auto resume) {
        // The awaiting coroutine's own executor: it is resumed where it waited.
        const asio::any_io_executor home = asio::get_associated_executor(resume);
        Joined joined{home, std::move(resume)};
        std::unique_lock lock(mutex_);
        if (!job->done) {
          job->joined.push_back(std::move(joined));
          return;
        }
        // The job ended between finding it and getting here.
        Reply reply = job->reply;
        lock.unlock();
        answer(std::move(joined), std::move(reply));
      },
      asio::use_awaitable);
}

std::size_t ProxyJobs::waiting(const std::string& proxy_path) {
  std::lock_guard lock(mutex_);
  const auto found = running_.find(proxy_path);
  return found == running_.end() ? 0 : found->second->joined.size();
}

asio::awaitable<Reply> ProxyJobs::run(std::string proxy_path, Make make) {
  std::shared_ptr<Job> running;
  {
    std::lock_guard lock(mutex_);
    auto& slot = running_[proxy_path];
    if (slot) {
      running = slot;
    } else {
      slot = std::make_shared<Job>();
    }
  }
  if (running) co_return co_await join(std::move(running));

  // Whatever happens, the joined requests must hear how it ended.
  Reply reply;
  try {
    reply = co_await make();
  } catch (const std::exception& e) {
    reply = Reply::failure(std::string("命令执行失败: ") + e.what());
  } catch (...) {
    reply = Reply::failure("命令执行失败: 未知错误");
  }
  std::vector<Joined> joined;
  {
    std::lock_guard lock(mutex_);
    const auto found = running_.find(proxy_path);
    found->second->done = true;
    found->second->reply = reply;
    joined = std::move(found->second->joined);
    running_.erase(found);
  }
  for (auto& waiting : joined) answer(std::move(waiting), reply);
  co_return reply;
}

}  // namespace kestrova::commands
