#pragma once
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "command/reply.h"

namespace kestrova::commands {

/// At most one conversion per proxy file: two ffmpeg processes writing the
/// same temporary file would leave a mixed file cached for good.
class ProxyJobs {
 public:
  using Make = std::function<boost::asio::awaitable<Reply>()>;

  /// Runs `make` for the proxy at `proxy_path` and answers its reply; while
  /// one runs for that path, a further request runs nothing and gets the
  /// running job's reply when it ends.
  boost::asio::awaitable<Reply> run(std::string proxy_path, Make make);

  /// How many requests wait for the running job of `proxy_path`.
  std::size_t waiting(const std::string& proxy_path);

 private:
  /// A waiting request and the executor its coroutine runs on.
  struct Joined {
    boost::asio::any_io_executor home;
    boost::asio::any_completion_handler<void(Reply)> resume;
  };
  struct Job {
    bool done = false;
    Reply reply;
    std::vector<Joined> joined;
  };

  static void answer(Joined joined, Reply reply);

  boost::asio::awaitable<Reply> join(std::shared_ptr<Job> job);

  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Job>> running_;
};

}  // namespace kestrova::commands
