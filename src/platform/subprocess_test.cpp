/*
 * Checks the child-process launcher end to end against real system tools, through both
 * start_subprocess or run_subprocess and start_detached. Each test runs its coroutines on a
 * private Runtime and blocks on a future for the result. Detached children share the studio's
 * output, so they report by writing a file that the test polls for. Each test also gets a scratch
 * folder, removed in TearDown.
 */
#include "platform/subprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "platform/line_reader.h"
#include "runtime/runtime.h"

namespace kestrova {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

class ChildProcess : public testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test binaries running at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() / ("kestrova-subprocess-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  template <class T>
  T await(asio::awaitable<T> task) {
    // get() blocks the test thread until the task ends on the runtime's threads, and rethrows
    // anything the task threw.
    return asio::co_spawn(runtime.executor(), std::move(task), asio::use_future).get();
  }
  SubprocessRun run(const fs::path& program, std::vector<std::string> args) {
    return await(run_subprocess(program, args));
  }
  static std::string read_when_written(const fs::path& file) {
    // Polls for up to 1000 × 10 ms, about ten seconds. The writers rename a finished .part file,
    // so the file only appears complete.
    for (int i = 0; i < 1000 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static bool gone(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
      // Signal 0 only checks that the pid exists. A zombie still answers, so ESRCH means the child
      // was collected.
      if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Four workers and two blocking threads.
  Runtime runtime{4, 2};
  fs::path dir_;
};

TEST_F(ChildProcess, EachArgumentReachesTheChildUnchanged) {
  // printf repeats "%s|" for each argument, so spaces, quotes, "$HOME", an empty string and "*"
  // each come back verbatim, the empty one as "||".
  const SubprocessRun r = run("/usr/bin/printf", {"%s|", "a b", "it's \"q\"", "$HOME", "", "*"});
  ASSERT_FALSE(r.start_error);
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.out, "a b|it's \"q\"|$HOME||*|");
}

TEST_F(ChildProcess, StandardInputIsTheNullDevice) {
  const SubprocessRun r = run("/usr/bin/readlink", {"/proc/self/fd/0"});
  EXPECT_EQ(r.out, "/dev/null\n");
}

TEST_F(ChildProcess, CollectsBothOutputsBeyondThePipeBuffers) {
  // Both amounts exceed a pipe's buffer, so the child would stall unless both pipes are drained at
  // once. Exit status 3 must give success false.
  const SubprocessRun r = run("/bin/sh", {"-c", "head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2; exit 3"});
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.out.size(), 300000u);
  EXPECT_EQ(r.err.size(), 200000u);
}

TEST_F(ChildProcess, ManyToolsRunSideBySideEachWithItsOwnOutput) {
  std::vector<std::future<SubprocessRun>> runs;
  // Twenty-four children start at once on four workers. Each output must match its own run.
  for (int i = 0; i < 24; ++i) {
    runs.push_back(asio::co_spawn(runtime.executor(), run_subprocess("/usr/bin/printf", {"run %s", std::to_string(i)}),
                                  asio::use_future));
  }
  for (int i = 0; i < 24; ++i) EXPECT_EQ(runs[i].get().out, "run " + std::to_string(i));
}

TEST_F(ChildProcess, BareNamesAreLookedUpInThePath) {
  EXPECT_EQ(run("printf", {"found"}).out, "found");
}

TEST_F(ChildProcess, StartFailuresCarryTheSystemsMessage) {
  EXPECT_EQ(run("/nonexistent/ffmpeg", {}).start_error, "No such file or directory");
  // For a bare name, find_program finds nothing in PATH and launch returns ENOENT.
  EXPECT_EQ(run("kestrova-no-such-tool", {}).start_error, "No such file or directory");
  std::ofstream(dir_ / "not-executable") << "data";
  // The path contains a slash, so it is used as given, and starting the non-executable file fails
  // with EACCES.
  EXPECT_EQ(run(dir_ / "not-executable", {}).start_error, "Permission denied");
}

TEST_F(ChildProcess, ErrorLinesStopOnceTheCapIsPassed) {
  auto started = start_subprocess(runtime.executor(), "/bin/sh",
                                  {"-c", "i=0; while [ $i -lt 50 ]; do echo 123456789 >&2; i=$((i+1)); done; printf 'x\\r\\ny' >&2"});
  ASSERT_TRUE(started) << started.error;
  // Ten-byte lines: the text first exceeds 95 bytes with the tenth line.
  const std::string text = await(read_error_lines(started.value->err, 95));
  // Ten ten-byte lines make 100 bytes. The pipe is expected to be closed after that.
  EXPECT_EQ(text.size(), 100u);
  EXPECT_FALSE(started.value->err.is_open());
  // Waiting collects the child, which would otherwise stay a zombie.
  await(started.value->wait());
}

TEST_F(ChildProcess, LinesEndAtLineFeedsWithCarriageReturnsDropped) {
  auto started = start_subprocess(runtime.executor(), "/usr/bin/printf", {"one\\r\\ntwo\\n\\nlast"});
  ASSERT_TRUE(started) << started.error;
  const std::string text = await(read_error_lines(started.value->out, kErrorTextCap));
  // The CR of "\r\n" is dropped, and the unterminated last line still gets a line feed.
  EXPECT_EQ(text, "one\ntwo\n\nlast\n");
  const SubprocessExit exit = await(started.value->wait());
  EXPECT_FALSE(exit.wait_error);
  EXPECT_TRUE(exit.success);
}

// One launcher serves the media commands and folder reveal; each guarantee
// is checked on both of its ways out.

/// A shell line that prints every descriptor above 2 the shell holds; the
/// check uses only built-ins, so the shell opens nothing of its own.
constexpr const char* kListExtraDescriptors =
    "for f in /proc/$$/fd/*; do n=${f##*/}; [ \"$n\" -gt 2 ] && [ -e \"$f\" ] && echo \"$n\"; done; true";

TEST_F(ChildProcess, NoDescriptorOfTheStudioReachesTheChild) {
  int leaky[2];
  // The pipe and the file below have no close-on-exec flag, so only the child's closefrom keeps
  // them out.
  ASSERT_EQ(::pipe(leaky), 0);  // deliberately inheritable
  const int leaky_file = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky_file, 0);

  const SubprocessRun r = run("/bin/sh", {"-c", kListExtraDescriptors});
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.out, "");

  // This child writes to the studio's own output, so its list goes to a file instead.
  ASSERT_EQ(start_detached(runtime.executor(), "/bin/sh",
                           {"-c", std::string(kListExtraDescriptors) + " > '" + (dir_ / "fds.part").string() + "'; mv '" +
                                      (dir_ / "fds.part").string() + "' '" + (dir_ / "fds").string() + "'"}),
            0);
  EXPECT_EQ(read_when_written(dir_ / "fds"), "");
  ::close(leaky[0]);
  ::close(leaky[1]);
  ::close(leaky_file);
}

TEST_F(ChildProcess, DetachedChildrenReadTheNullDeviceTakeArgumentsWithoutAShellAndAreReaped) {
  const fs::path record = dir_ / "record";
  // After "-c script", sh takes the record path as $0 and the remaining arguments as $1 onward.
  // printf ends the pid and each argument with a NUL.
  const std::string script = "readlink /proc/self/fd/0 > \"$0.part\"; printf '%s\\0' \"$$\" \"$@\" >> \"$0.part\"; mv \"$0.part\" \"$0\"";
  // Had a shell parsed this argument, the $(touch …) would have created the "pwned" file.
  ASSERT_EQ(start_detached(runtime.executor(), "/bin/sh", {"-c", script, record.string(), "a b; $(touch " + (dir_ / "pwned").string() + ")", "*"}), 0);
  const std::string text = read_when_written(record);
  const auto line_end = text.find('\n');
  ASSERT_NE(line_end, std::string::npos) << text;
  EXPECT_EQ(text.substr(0, line_end), "/dev/null");
  const std::string fields = text.substr(line_end + 1);
  const auto pid_end = fields.find('\0');
  ASSERT_NE(pid_end, std::string::npos);
  EXPECT_EQ(fields.substr(pid_end + 1), "a b; $(touch " + (dir_ / "pwned").string() + ")" + std::string("\0*\0", 3));
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
  // The pid comes from the shell's $$, so gone() sees whether the background reaper collected it.
  EXPECT_TRUE(gone(std::stoi(fields.substr(0, pid_end)))) << "the detached child was left as a zombie";

  // A tool missing from PATH fails before any child starts.
  EXPECT_EQ(start_detached(runtime.executor(), "kestrova-no-such-tool", {}), ENOENT);
}

TEST_F(ChildProcess, AwaitedChildrenAreReaped) {
  auto started = start_subprocess(runtime.executor(), "/bin/true", {});
  ASSERT_TRUE(started) << started.error;
  const pid_t pid = started.value->pid();
  EXPECT_TRUE(await(started.value->wait()).success);
  EXPECT_TRUE(gone(pid)) << "the awaited child was left as a zombie";
}

TEST_F(ChildProcess, ChildrenStartWithNoSignalBlocked) {
  // Pool threads block every signal; the child must not inherit that mask.
  const SubprocessRun r = run("/bin/sh", {"-c", "grep '^SigBlk:' /proc/self/status"});
  // An all-zero SigBlk mask means the pool threads' blocked signals were not passed on.
  EXPECT_EQ(r.out, "SigBlk:\t0000000000000000\n");
}

}  // namespace
}  // namespace kestrova
