/*
 * Tests the tool search against a temporary tree with an executable folder and three install
 * folders. It checks that the executable's folder wins, which candidates count as found, the
 * bare-name fallback, the default candidate order and the exact not-found text.
 */
#include "commands/ffmpeg/tools/tool_location.h"

#include <gtest/gtest.h>

#include <fstream>

#include "commands/ffmpeg/testing/media_fixtures.h"

namespace kestrova::commands {
namespace {

namespace fs = std::filesystem;

// The content does not matter to the search, which only checks that the path is a regular file.
void touch(const fs::path& p) { std::ofstream(p) << "#!/bin/sh\n"; }

class ToolSearch : public testing::Test {
 protected:
  ToolSearch() {
    for (auto name : {"exe", "homebrew", "local", "usr"}) fs::create_directory(tmp / name);
    folders = {(tmp / "homebrew").string(), (tmp / "local").string(), (tmp / "usr").string()};
    // views point into the strings held by folders, so folders must not change after this; views
    // is what the tests pass as the fixed folders.
    views = {folders[0], folders[1], folders[2]};
  }
  fs::path resolve(bool with_exe_dir = true) {
    return resolve_executable_in("ffmpeg", with_exe_dir ? std::optional(tmp / "exe") : std::nullopt, views);
  }

  TempDir tmp;
  std::vector<std::string> folders;
  std::vector<std::string_view> views;
};

TEST_F(ToolSearch, TheExecutablesFolderComesFirst) {
  touch(tmp / "exe" / "ffmpeg");
  touch(tmp / "homebrew" / "ffmpeg");
  EXPECT_EQ(resolve(), tmp / "exe" / "ffmpeg");
  EXPECT_EQ(resolve(false), tmp / "homebrew" / "ffmpeg");
}

TEST_F(ToolSearch, SkipsFoldersAndDanglingLinksButFollowsGoodLinks) {
  fs::create_directory(tmp / "homebrew" / "ffmpeg");
  fs::create_symlink(tmp / "nowhere", tmp / "local" / "ffmpeg");
  touch(tmp / "real");
  fs::create_symlink(tmp / "real", tmp / "usr" / "ffmpeg");
  // A folder and a dangling link are both passed over, and the link's own path is returned, not
  // its target.
  EXPECT_EQ(resolve(), tmp / "usr" / "ffmpeg");
}

TEST_F(ToolSearch, FallsBackToTheBareName) { EXPECT_EQ(resolve(), fs::path("ffmpeg")); }

TEST(ToolSearchOrder, FixedFoldersAfterTheExecutablesFolder) {
  // Without a folder list, the default kToolFolders follow the given folder.
  const auto candidates = tool_candidates(fs::path("/app/bin"), "ffprobe");
  const std::vector<fs::path> expected = {"/app/bin/ffprobe", "/opt/homebrew/bin/ffprobe", "/usr/local/bin/ffprobe",
                                          "/usr/bin/ffprobe", "/opt/local/bin/ffprobe"};
  EXPECT_EQ(candidates, expected);
}

TEST(ToolSearchOrder, NotFoundTextListsTheFixedFoldersAndHowToInstall) {
  EXPECT_EQ(ffmpeg_not_found_text(),
            "FFmpeg 未安装或未找到。\n\n"
            "已搜索路径: /opt/homebrew/bin, /usr/local/bin, /usr/bin, /opt/local/bin\n\n"
            "macOS: brew install ffmpeg\n"
            "Linux: sudo apt install ffmpeg\n"
            "Windows: 从 https://ffmpeg.org/download.html 下载并添加到 PATH");
}

}  // namespace
}  // namespace kestrova::commands
