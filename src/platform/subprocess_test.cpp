#include "platform/subprocess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "commands/ffmpeg/testing/command_harness.h"
#include "commands/ffmpeg/testing/media_fixtures.h"

namespace kestrova::commands {
namespace {

namespace asio = boost::asio;

class ChildProcess : public testing::Test {
 protected:
  ToolRun run(const std::filesystem::path& program, std::vector<std::string> args) {
    return harness.run(run_tool(program, args));
  }
  CommandHarness harness;
};

TEST_F(ChildProcess, EachArgumentReachesTheChildUnchanged) {
  const ToolRun r = run("/usr/bin/printf", {"%s|", "a b", "it's \"q\"", "$HOME", "", "*"});
  ASSERT_FALSE(r.start_error);
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.out, "a b|it's \"q\"|$HOME||*|");
}

TEST_F(ChildProcess, StandardInputIsTheNullDevice) {
  const ToolRun r = run("/usr/bin/readlink", {"/proc/self/fd/0"});
  EXPECT_EQ(r.out, "/dev/null\n");
}

TEST_F(ChildProcess, CollectsBothOutputsBeyondThePipeBuffers) {
  const ToolRun r = run("/bin/sh", {"-c", "head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2; exit 3"});
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.out.size(), 300000u);
  EXPECT_EQ(r.err.size(), 200000u);
}

TEST_F(ChildProcess, ManyToolsRunSideBySideEachWithItsOwnOutput) {
  std::vector<std::future<ToolRun>> runs;
  for (int i = 0; i < 24; ++i) {
    runs.push_back(asio::co_spawn(harness.runtime.executor(), run_tool("/usr/bin/printf", {"run %s", std::to_string(i)}),
                                  asio::use_future));
  }
  for (int i = 0; i < 24; ++i) EXPECT_EQ(runs[i].get().out, "run " + std::to_string(i));
}

TEST_F(ChildProcess, BareNamesAreLookedUpInThePath) {
  EXPECT_EQ(run("printf", {"found"}).out, "found");
}

TEST_F(ChildProcess, StartFailuresCarryTheSystemsMessage) {
  EXPECT_EQ(run("/nonexistent/ffmpeg", {}).start_error, "No such file or directory");
  EXPECT_EQ(run("kestrova-no-such-tool", {}).start_error, "No such file or directory");
  TempDir tmp;
  std::ofstream(tmp / "not-executable") << "data";
  EXPECT_EQ(run(tmp / "not-executable", {}).start_error, "Permission denied");
}

TEST_F(ChildProcess, ErrorLinesStopOnceTheCapIsPassed) {
  auto started = start_tool(harness.runtime.executor(), "/bin/sh",
                            {"-c", "i=0; while [ $i -lt 50 ]; do echo 123456789 >&2; i=$((i+1)); done; printf 'x\\r\\ny' >&2"});
  ASSERT_TRUE(started) << started.error;
  // Ten-byte lines: the text first exceeds 95 bytes with the tenth line.
  const std::string text = harness.run(read_error_lines(started.value->err, 95));
  EXPECT_EQ(text.size(), 100u);
  EXPECT_FALSE(started.value->err.is_open());
  harness.run(started.value->wait());
}

TEST_F(ChildProcess, LinesEndAtLineFeedsWithCarriageReturnsDropped) {
  auto started = start_tool(harness.runtime.executor(), "/usr/bin/printf", {"one\\r\\ntwo\\n\\nlast"});
  ASSERT_TRUE(started) << started.error;
  const std::string text = harness.run(read_error_lines(started.value->out, kErrorTextCap));
  EXPECT_EQ(text, "one\ntwo\n\nlast\n");
  const ToolExit exit = harness.run(started.value->wait());
  EXPECT_FALSE(exit.wait_error);
  EXPECT_TRUE(exit.success);
}

}  // namespace
}  // namespace kestrova::commands
