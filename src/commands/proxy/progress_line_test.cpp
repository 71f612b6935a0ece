/*
 * Checks how progress lines become ratios and how a length of zero or less is floored, then feeds
 * a pipe to report_progress and checks that only usable out_time_us lines become events.
 */
#include "commands/proxy/progress_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "commands/ffmpeg/testing/command_harness.h"
#include "commands/proxy/progress_reader.h"

namespace kestrova::commands {
namespace {

TEST(ProgressLine, OutTimeOverTheScaleHeldToZeroToOne) {
  const double scale = progress_scale(3000);
  EXPECT_EQ(progress_ratio("out_time_us=1500000", scale), 0.5);
  EXPECT_EQ(progress_ratio("out_time_us= 750000 ", scale), 0.25);
  // 9,000,000 over a scale of 3,000,000 is 3, which the clamp brings down to 1.
  EXPECT_EQ(progress_ratio("out_time_us=9000000", scale), 1.0);
  EXPECT_EQ(progress_ratio("out_time_us=-20000", scale), 0.0);
  EXPECT_EQ(progress_ratio("out_time_us=N/A", scale), std::nullopt);
  EXPECT_EQ(progress_ratio("out_time_ms=1500000", scale), std::nullopt);
  EXPECT_EQ(progress_ratio("progress=end", scale), std::nullopt);
  // The key must start the line; only the value after it is trimmed.
  EXPECT_EQ(progress_ratio(" out_time_us=1", scale), std::nullopt);
}

TEST(ProgressLine, ALengthOfZeroOrLessCountsAsOneMillisecond) {
  EXPECT_EQ(progress_scale(0), 1000.0);
  EXPECT_EQ(progress_scale(-5), 1000.0);
  // A scale of 1000 makes 1000 microseconds the whole work.
  EXPECT_EQ(progress_ratio("out_time_us=1000", progress_scale(0)), 1.0);
}

TEST(ProgressReader, SendsOneEventPerOutTimeLineOfTheStream) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  const std::string blocks =
      "frame=0\nout_time_us=N/A\nprogress=continue\n"
      "frame=12\nout_time_us=1500000\r\nprogress=continue\n"
      "out_time_us=4000000\nprogress=end";
  // All the bytes are written and the write end is closed before the reader runs, so it sees
  // end-of-file after the last line.
  ASSERT_EQ(::write(ends[1], blocks.data(), blocks.size()), static_cast<ssize_t>(blocks.size()));
  ::close(ends[1]);

  CommandHarness harness;
  boost::asio::readable_pipe pipe(harness.runtime.executor(), ends[0]);
  // N/A, frame and progress lines give no event; the out_time_us line ending in \r\n is still
  // expected to give 0.5, and 4,000,000 over 3,000,000 clamps to 1.
  harness.run(report_progress(std::move(pipe), "/v/game 1.mp4", progress_scale(3000), harness.events));

  const auto events = harness.events.taken();
  ASSERT_EQ(events.size(), 2u);
  for (const auto& [name, payload] : events) {
    EXPECT_EQ(name, "preview-proxy-progress");
    EXPECT_EQ(payload["video_path"], "/v/game 1.mp4");
  }
  EXPECT_EQ(events[0].second["ratio"], 0.5);
  EXPECT_EQ(events[1].second["ratio"], 1.0);
}

}  // namespace
}  // namespace kestrova::commands
