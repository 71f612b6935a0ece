#include "commands/ffmpeg/tools/clip_output.h"

#include <gtest/gtest.h>

#include <fstream>

#include "commands/ffmpeg/testing/command_harness.h"
#include "commands/ffmpeg/testing/media_fixtures.h"

namespace kestrova::commands {
namespace {

TEST(ClipOutput, OnlyAnExistingFileWithContentCounts) {
  CommandHarness harness;
  TempDir tmp;
  const auto check = [&](const std::filesystem::path& p) {
    return harness.run(unusable_output(harness.runtime, p.string()));
  };
  std::ofstream(tmp / "empty.mp4");
  std::ofstream(tmp / "full.mp4") << "x";
  EXPECT_EQ(check(tmp / "missing.mp4"), "输出文件未生成");
  EXPECT_EQ(check(tmp / "empty.mp4"), "输出文件为空（0 字节）");
  EXPECT_EQ(check(tmp / "full.mp4"), std::nullopt);
}

}  // namespace
}  // namespace kestrova::commands
