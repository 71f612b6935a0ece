#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/readable_pipe.hpp>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/ffmpeg/outcome.h"

namespace kestrova::commands {

/// How a started tool ended.
struct ToolExit {
  std::optional<std::string> wait_error;  ///< the system's message when waiting failed
  bool success = false;                   ///< exited by itself with status 0
};

/// A tool run to its end with both outputs collected completely.
struct ToolRun {
  std::optional<std::string> start_error;  ///< the system's message when it could not be started
  bool success = false;                    ///< started and exited with status 0
  std::string out;                         ///< standard output, raw bytes
  std::string err;                         ///< standard error, raw bytes
};

/// A started tool whose two outputs the caller reads as they come.
///
/// Children get each argument as one argv entry (no shell), standard input
/// from /dev/null (a studio started in the background of a terminal would
/// otherwise have ffmpeg stopped for reading the keyboard), standard output
/// and error on pipes, the studio's environment and folder. Nothing here ever
/// kills a child: dropping the object only stops listening to it.
class RunningTool {
 public:
  RunningTool(RunningTool&&) noexcept;
  RunningTool& operator=(RunningTool&&) noexcept;
  ~RunningTool();

  boost::asio::readable_pipe out;
  boost::asio::readable_pipe err;

  /// Waits for the exit on the caller's executor without holding a thread.
  boost::asio::awaitable<ToolExit> wait();

 private:
  struct Handle;
  explicit RunningTool(const boost::asio::any_io_executor& executor);
  std::unique_ptr<Handle> handle_;
  friend Outcome<RunningTool> start_tool(const boost::asio::any_io_executor&, const std::filesystem::path&,
                                         const std::vector<std::string>&);
};

/// Starts `program` (a bare name is looked up in PATH, as a shell would) with
/// `args`; fails with the system's message when it cannot be started.
Outcome<RunningTool> start_tool(const boost::asio::any_io_executor& executor, const std::filesystem::path& program,
                                const std::vector<std::string>& args);

/// Starts the tool, collects both outputs to their end and waits for its exit.
/// (Coroutine: everything it needs is taken by value.)
boost::asio::awaitable<ToolRun> run_tool(std::filesystem::path program, std::vector<std::string> args);

/// The next line of `pipe` without its line end ("\n", or "\r\n"); a last line
/// without a line feed still counts. Nothing at the end of the stream or on a
/// read error. `buffer` carries what was read past the line to the next call.
boost::asio::awaitable<std::optional<std::string>> read_line(boost::asio::readable_pipe& pipe, std::string& buffer);

/// Standard error line by line, each line followed by one line feed, until the
/// text has grown beyond `cap` bytes (checked after each line), the stream
/// ends or a read fails; then the pipe is closed for good, so a chatty child
/// cannot make the text grow without bound.
boost::asio::awaitable<std::string> read_error_lines(boost::asio::readable_pipe& pipe, std::size_t cap);

/// The cap of `read_error_lines` for ffmpeg's error output.
inline constexpr std::size_t kErrorTextCap = 8192;

}  // namespace kestrova::commands
