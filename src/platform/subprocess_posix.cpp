#include "platform/subprocess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
// Process v2 of Boost 1.81 names these unqualified and, built on
// std::filesystem, no longer gets them through Boost.Filesystem's headers.
#include <boost/optional.hpp>
#include <boost/type_traits/decay.hpp>
#include <boost/type_traits/is_convertible.hpp>
#include <boost/process/v2/process.hpp>
#include <boost/process/v2/process_handle.hpp>
#include <boost/process/v2/stdio.hpp>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace kestrova::commands {
namespace {

namespace asio = boost::asio;
namespace bp = boost::process::v2;
using ProcessHandle = bp::basic_process_handle<asio::any_io_executor>;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

std::string system_message(int error) { return std::system_category().message(error); }

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Boost 1.81 leaves the child's pipe ends inheritable and its launcher closes
// only descriptors above its own error pipe, so the pipes are made here, all
// close-on-exec: a child that another command starts at the same moment can
// never keep a write end open and hold back the end of our stream. A child end
// that landed on 0..2 (the studio started with stdio closed) is moved up:
// dup2 onto its own number would keep close-on-exec and close it at exec.
bool lift_above_stdio(UniqueFd& fd) {
  if (fd.get() > STDERR_FILENO) return true;
  const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return false;
  fd.reset(moved);
  return true;
}

bool is_executable_file(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

/// The launcher execs the path as given, so a bare name is looked up in PATH
/// here, as execvp would (an empty entry is the current folder).
std::optional<std::filesystem::path> find_program(const std::filesystem::path& program) {
  if (program.native().find('/') != std::string::npos) return program;
  const char* env = std::getenv("PATH");
  std::string_view search = env ? env : "/bin:/usr/bin";
  while (true) {
    const auto colon = search.find(':');
    const std::string_view dir = search.substr(0, colon);
    const auto candidate = (dir.empty() ? std::filesystem::path(".") : std::filesystem::path(dir)) / program;
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    search.remove_prefix(colon + 1);
  }
}

// The launcher tells the executor's io_context about the fork, and in the
// child that re-registers every descriptor of the context under a mutex that
// another worker may hold at that instant. Launching on a private per-thread
// context that owns no descriptors keeps the child clear of the shared one.
asio::io_context& launch_context() {
  thread_local asio::io_context context;
  return context;
}

asio::awaitable<void> read_to_end(asio::readable_pipe& pipe, std::string& sink) {
  std::array<char, 16384> chunk;
  while (true) {
    auto [ec, n] = co_await pipe.async_read_some(asio::buffer(chunk), kTuple);
    sink.append(chunk.data(), n);
    if (ec) co_return;
  }
}

}  // namespace

struct RunningTool::Handle {
  explicit Handle(const asio::any_io_executor& executor) : process(executor) {}
  ProcessHandle process;
};

RunningTool::RunningTool(const asio::any_io_executor& executor)
    : out(executor), err(executor), handle_(std::make_unique<Handle>(executor)) {}
RunningTool::RunningTool(RunningTool&&) noexcept = default;
RunningTool& RunningTool::operator=(RunningTool&&) noexcept = default;
RunningTool::~RunningTool() = default;

asio::awaitable<ToolExit> RunningTool::wait() {
  auto [ec, status] = co_await handle_->process.async_wait(kTuple);
  if (ec) co_return ToolExit{ec.message(), false};
  co_return ToolExit{std::nullopt, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

Outcome<RunningTool> start_tool(const asio::any_io_executor& executor, const std::filesystem::path& program,
                                const std::vector<std::string>& args) {
  using Result = Outcome<RunningTool>;
  const auto path = find_program(program);
  if (!path) return Result::fail(system_message(ENOENT));

  int out_ends[2];
  int err_ends[2];
  if (::pipe2(out_ends, O_CLOEXEC) != 0) return Result::fail(system_message(errno));
  UniqueFd out_read(out_ends[0]), out_write(out_ends[1]);
  if (::pipe2(err_ends, O_CLOEXEC) != 0) return Result::fail(system_message(errno));
  UniqueFd err_read(err_ends[0]), err_write(err_ends[1]);
  UniqueFd null_in(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (null_in.get() < 0) return Result::fail(system_message(errno));
  if (!lift_above_stdio(null_in) || !lift_above_stdio(out_write) || !lift_above_stdio(err_write)) {
    return Result::fail(system_message(errno));
  }

  boost::system::error_code ec;
  bp::process_stdio stdio{null_in.get(), out_write.get(), err_write.get()};
  bp::default_process_launcher launcher;
  auto launched = launcher(launch_context().get_executor(), ec, *path, args, stdio);
  if (ec) return Result::fail(ec.message());

  // Detached at once: the process object's destructor would kill a running
  // child, a detached handle only closes its pidfd.
  const auto launch_handle = launched.detach();
  try {
    RunningTool tool(executor);
    // The child stays a zombie until it is awaited, so its pid cannot be
    // reused before this second pidfd is opened on the caller's executor.
    tool.handle_->process = ProcessHandle(executor, launch_handle.id());
    tool.out.assign(out_read.release());
    tool.err.assign(err_read.release());
    return Result::ok(std::move(tool));
  } catch (const std::exception& e) {
    return Result::fail(e.what());
  }
}

asio::awaitable<ToolRun> run_tool(std::filesystem::path program, std::vector<std::string> args) {
  using namespace asio::experimental::awaitable_operators;
  auto started = start_tool(co_await asio::this_coro::executor, program, args);
  ToolRun run;
  if (!started) {
    run.start_error = started.error;
    co_return run;
  }
  RunningTool& tool = *started.value;
  co_await (read_to_end(tool.out, run.out) && read_to_end(tool.err, run.err));
  const ToolExit exit = co_await tool.wait();
  run.success = !exit.wait_error && exit.success;
  co_return run;
}

asio::awaitable<std::optional<std::string>> read_line(asio::readable_pipe& pipe, std::string& buffer) {
  auto [ec, n] = co_await asio::async_read_until(pipe, asio::dynamic_buffer(buffer), '\n', kTuple);
  std::string line;
  if (ec) {
    if (ec != asio::error::eof || buffer.empty()) co_return std::nullopt;
    line = std::exchange(buffer, {});
    co_return line;
  }
  line = buffer.substr(0, n - 1);
  buffer.erase(0, n);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  co_return line;
}

asio::awaitable<std::string> read_error_lines(asio::readable_pipe& pipe, std::size_t cap) {
  std::string text;
  std::string buffer;
  while (auto line = co_await read_line(pipe, buffer)) {
    text += *line;
    text += '\n';
    if (text.size() > cap) break;
  }
  boost::system::error_code ignored;
  pipe.close(ignored);
  co_return text;
}

}  // namespace kestrova::commands
