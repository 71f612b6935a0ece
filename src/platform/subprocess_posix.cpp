#include "platform/subprocess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>

extern char** environ;

namespace kestrova {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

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

// Every descriptor is made close-on-exec, and the child closes everything
// above 2 as well: a child that another command starts at the same moment
// can never keep one of our write ends open and hold back the end of our
// stream. A child end that landed on 0..2 (the studio started with stdio
// closed) is moved up, so placing one end on its number cannot overwrite
// another end still to be placed.
bool lift_above_stdio(UniqueFd& fd) {
  if (fd.get() > STDERR_FILENO) return true;
  const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return false;
  fd.reset(moved);
  return true;
}

bool is_executable_file(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

/// A bare name is looked up in PATH here, as execvp would (an empty entry is
/// the current folder), so that a start failure names the program's own
/// problem rather than the last folder tried.
std::optional<fs::path> find_program(const fs::path& program) {
  if (program.native().find('/') != std::string::npos) return program;
  const char* env = std::getenv("PATH");
  std::string_view search = env ? env : "/bin:/usr/bin";
  while (true) {
    const auto colon = search.find(':');
    const std::string_view dir = search.substr(0, colon);
    const auto candidate = (dir.empty() ? fs::path(".") : fs::path(dir)) / program;
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    search.remove_prefix(colon + 1);
  }
}

/// Starts the child; `out` and `err` go to its standard output and error, or
/// -1 to share the studio's. Returns 0 or an errno.
///
/// posix_spawn rather than fork: glibc starts the child with
/// clone(CLONE_VM | CLONE_VFORK), so nothing of the caller's memory is copied
/// and the cost of a start no longer grows with the size of the studio.
int launch(const fs::path& program, const std::vector<std::string>& args, int out, int err, pid_t& pid) {
  const auto path = find_program(program);
  if (!path) return ENOENT;
  UniqueFd null_in(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (null_in.get() < 0 || !lift_above_stdio(null_in)) return errno;

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path->c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, null_in.get(), STDIN_FILENO);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  // Pool threads block every signal, and the toolkit may ignore some; the
  // child starts with the mask and the defaults a program expects.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  const int rc = ::posix_spawn(&pid, path->c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

asio::awaitable<void> read_to_end(asio::readable_pipe& pipe, std::string& sink) {
  std::array<char, 16384> chunk;
  while (true) {
    auto [ec, n] = co_await pipe.async_read_some(asio::buffer(chunk), kTuple);
    sink.append(chunk.data(), n);
    if (ec) co_return;
  }
}

asio::awaitable<void> reap(Subprocess child) { co_await child.wait(); }

}  // namespace

/// The child's pidfd: readable once the child has exited, so the exit is
/// awaited on the executor like any socket. The child stays a zombie until
/// it is collected, so its pid cannot be reused while the pidfd is open.
struct Subprocess::Exit {
  explicit Exit(const asio::any_io_executor& executor) : pidfd(executor) {}
  asio::posix::stream_descriptor pidfd;
  std::string open_error;
};

Subprocess::Subprocess(const asio::any_io_executor& executor, pid_t pid)
    : out(executor), err(executor), pid_(pid), exit_(std::make_unique<Exit>(executor)) {
  // Glibc 2.36's <sys/pidfd.h> declares pidfd_open without extern "C", so C++
  // cannot link it (fixed in glibc 2.37); the system call is made directly.
  // Remove once the oldest supported glibc is 2.37.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    exit_->open_error = system_message(errno);
  } else {
    exit_->pidfd.assign(pidfd);
  }
}
Subprocess::Subprocess(Subprocess&&) noexcept = default;
Subprocess& Subprocess::operator=(Subprocess&&) noexcept = default;
Subprocess::~Subprocess() = default;

asio::awaitable<SubprocessExit> Subprocess::wait() {
  if (!exit_->pidfd.is_open()) co_return SubprocessExit{exit_->open_error, false};
  auto [ec] = co_await exit_->pidfd.async_wait(asio::posix::descriptor_base::wait_read, kTuple);
  if (ec) co_return SubprocessExit{ec.message(), false};
  int status = 0;
  pid_t reaped;
  while ((reaped = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  if (reaped < 0) co_return SubprocessExit{system_message(errno), false};
  boost::system::error_code ignored;
  exit_->pidfd.close(ignored);
  co_return SubprocessExit{std::nullopt, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

SubprocessStart start_subprocess(const asio::any_io_executor& executor, const fs::path& program,
                                 const std::vector<std::string>& args) {
  const auto fail = [](int error) { return SubprocessStart{std::nullopt, system_message(error)}; };
  int out_ends[2];
  int err_ends[2];
  if (::pipe2(out_ends, O_CLOEXEC) != 0) return fail(errno);
  UniqueFd out_read(out_ends[0]), out_write(out_ends[1]);
  if (::pipe2(err_ends, O_CLOEXEC) != 0) return fail(errno);
  UniqueFd err_read(err_ends[0]), err_write(err_ends[1]);
  if (!lift_above_stdio(out_write) || !lift_above_stdio(err_write)) return fail(errno);

  pid_t pid = 0;
  if (const int error = launch(program, args, out_write.get(), err_write.get(), pid)) return fail(error);
  try {
    Subprocess child(executor, pid);
    child.out.assign(out_read.release());
    child.err.assign(err_read.release());
    return SubprocessStart{std::move(child), {}};
  } catch (const std::exception& e) {
    return SubprocessStart{std::nullopt, e.what()};
  }
}

asio::awaitable<SubprocessRun> run_subprocess(fs::path program, std::vector<std::string> args) {
  using namespace asio::experimental::awaitable_operators;
  auto started = start_subprocess(co_await asio::this_coro::executor, program, args);
  SubprocessRun run;
  if (!started) {
    run.start_error = started.error;
    co_return run;
  }
  Subprocess& child = *started.value;
  co_await (read_to_end(child.out, run.out) && read_to_end(child.err, run.err));
  const SubprocessExit exit = co_await child.wait();
  run.success = !exit.wait_error && exit.success;
  co_return run;
}

int start_detached(const asio::any_io_executor& executor, const fs::path& program,
                   const std::vector<std::string>& args) {
  pid_t pid = 0;
  if (const int error = launch(program, args, -1, -1, pid)) return error;
  asio::co_spawn(executor, reap(Subprocess(executor, pid)), asio::detached);
  return 0;
}

}  // namespace kestrova
