#pragma once
#include <sys/types.h>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/readable_pipe.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrova {

/// How a started child ended.
struct SubprocessExit {
  std::optional<std::string> wait_error;  ///< the system's message when waiting failed
  bool success = false;                   ///< exited by itself with status 0
};

/// A child run to its end with both outputs collected completely.
struct SubprocessRun {
  std::optional<std::string> start_error;  ///< the system's message when it could not be started
  bool success = false;                    ///< started and exited with status 0
  std::string out;                         ///< standard output, raw bytes
  std::string err;                         ///< standard error, raw bytes
};

/// Every child started here gets each argument as one argv entry (no shell),
/// standard input from /dev/null (a studio started in the background of a
/// terminal would otherwise have the child stopped for reading the keyboard),
/// no other descriptor of the studio, no blocked signals and the default
/// action for SIGPIPE and SIGCHLD, the studio's environment and folder.
/// Nothing here ever kills a child.

struct SubprocessStart;

/// A started child whose two outputs the caller reads as they come.
/// Dropping it only stops listening; a child that was never awaited stays a
/// zombie until the studio ends.
class Subprocess {
 public:
  Subprocess(Subprocess&&) noexcept;
  Subprocess& operator=(Subprocess&&) noexcept;
  ~Subprocess();

  boost::asio::readable_pipe out;
  boost::asio::readable_pipe err;

  pid_t pid() const { return pid_; }

  /// Waits for the exit on the caller's executor without holding a thread,
  /// and collects it.
  boost::asio::awaitable<SubprocessExit> wait();

 private:
  struct Exit;
  friend SubprocessStart start_subprocess(const boost::asio::any_io_executor&, const std::filesystem::path&,
                                          const std::vector<std::string>&);
  friend int start_detached(const boost::asio::any_io_executor&, const std::filesystem::path&,
                            const std::vector<std::string>&);
  Subprocess(const boost::asio::any_io_executor& executor, pid_t pid);
  pid_t pid_;
  std::unique_ptr<Exit> exit_;
};

/// A started child, or the system's message why it could not be started.
struct SubprocessStart {
  std::optional<Subprocess> value;
  std::string error;
  explicit operator bool() const { return value.has_value(); }
};

/// Starts `program` (a bare name is looked up in PATH, as a shell would) with
/// `args`, its standard output and error on pipes served by `executor`.
SubprocessStart start_subprocess(const boost::asio::any_io_executor& executor, const std::filesystem::path& program,
                                 const std::vector<std::string>& args);

/// Starts the child, collects both outputs to their end and waits for its exit.
/// (Coroutine: everything it needs is taken by value.)
boost::asio::awaitable<SubprocessRun> run_subprocess(std::filesystem::path program, std::vector<std::string> args);

/// Starts `program` like `start_subprocess`, but sharing the studio's standard
/// output and error. Its exit is collected on `executor` without holding a
/// thread, so it never lingers as a zombie; nobody learns how it ended.
/// Returns 0, or the errno of the failed start.
int start_detached(const boost::asio::any_io_executor& executor, const std::filesystem::path& program,
                   const std::vector<std::string>& args);

}  // namespace kestrova
