/*
 * Checks the staged-output helpers against real files in a temporary folder. It covers
 * unusable_output's answers for a missing, an empty and a non-empty file, the staging names built
 * for a range of paths, and publish_staged replacing an older file while refusing an empty or
 * missing stage. Each coroutine is driven to completion through harness.run.
 */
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
  // The temporary ofstream creates the file and closes it at once, leaving it at 0 bytes.
  std::ofstream(tmp / "empty.mp4");
  std::ofstream(tmp / "full.mp4") << "x";
  EXPECT_EQ(check(tmp / "missing.mp4"), "输出文件未生成");
  EXPECT_EQ(check(tmp / "empty.mp4"), "输出文件为空（0 字节）");
  EXPECT_EQ(check(tmp / "full.mp4"), std::nullopt);
}

TEST(ClipOutput, StagingNameIsHiddenBesideTheOutputWithItsExtension) {
  struct Case {
    const char* output;
    const char* staging;
  };
  for (const auto& c : {
           Case{"/x/clip_001.mp4", "/x/.clip_001.partial.mp4"},
           Case{"/x/A_match.v2.mp4", "/x/.A_match.v2.partial.mp4"},
           Case{"/x/.mp4", "/x/..partial.mp4"},  // ffmpeg still sees ".mp4" last
           Case{"/x/noext", "/x/.noext.partial"},
           Case{"clip.mp4", ".clip.partial.mp4"},
           Case{"/x.d/clip", "/x.d/.clip.partial"},  // a dot in a folder is not an extension
       }) {
    EXPECT_EQ(staging_path(c.output), c.staging) << c.output;
  }
}

TEST(ClipOutput, PublishingMovesAWholeFileAndDropsAnEmptyOne) {
  CommandHarness harness;
  TempDir tmp;
  const auto publish = [&](const std::filesystem::path& staged, const std::filesystem::path& out) {
    return harness.run(publish_staged(harness.runtime, staged.string(), out.string()));
  };
  std::ofstream(tmp / ".a.partial.mp4") << "new";
  std::ofstream(tmp / "a.mp4") << "older and longer";
  EXPECT_EQ(publish(tmp / ".a.partial.mp4", tmp / "a.mp4"), std::nullopt);
  // 3 bytes is the staged "new", so the longer older file was replaced rather than overwritten in
  // part.
  EXPECT_EQ(std::filesystem::file_size(tmp / "a.mp4"), 3u);
  EXPECT_FALSE(std::filesystem::exists(tmp / ".a.partial.mp4"));

  std::ofstream(tmp / ".b.partial.mp4");
  EXPECT_EQ(publish(tmp / ".b.partial.mp4", tmp / "b.mp4"), "输出文件为空（0 字节）");
  EXPECT_FALSE(std::filesystem::exists(tmp / ".b.partial.mp4"));
  // An empty stage is deleted, and nothing is created under the output name.
  EXPECT_FALSE(std::filesystem::exists(tmp / "b.mp4"));
  EXPECT_EQ(publish(tmp / ".c.partial.mp4", tmp / "c.mp4"), "输出文件未生成");
}

}  // namespace
}  // namespace kestrova::commands
