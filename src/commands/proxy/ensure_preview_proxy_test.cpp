// Preview proxies made by the system's real ffmpeg from tiny lavfi sources.
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "commands/ffmpeg/testing/command_harness.h"
#include "commands/ffmpeg/testing/media_fixtures.h"
#include "commands/proxy/proxy_commands.h"

namespace kestrova::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class PreviewProxy : public testing::Test {
 protected:
  // Sends the two arguments the command reads. The duration only scales progress reports.
  Reply ensure(const fs::path& source, double duration_ms = 1000) {
    return harness.call(ensure_preview_proxy, "ensure_preview_proxy",
                        {{"videoPath", source.string()}, {"durationMs", duration_ms}});
  }
  std::vector<std::string> proxy_folder_names() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(proxies)) names.push_back(e.path().filename().string());
    // directory_iterator yields names in no fixed order, so they are sorted before comparison.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir tmp;
  // Matches the command's folder: the cache directory given to the harness, plus "proxies".
  fs::path proxies = tmp / "cache" / "proxies";
  CommandHarness harness{AppDirs{tmp / "data", tmp / "cache"}};
};

TEST_F(PreviewProxy, ScalesDownToAtMost720LinesAndIsCachedByPathSizeAndTime) {
  // A source 1080 lines tall must come back scaled to 720 lines with an even width.
  const auto source = make_test_video(tmp / "tall.mp4", "176x1080", "5", 1, true);
  const Reply first = ensure(source);
  ASSERT_TRUE(first.ok) << first.error;
  const fs::path proxy = first.value.get<std::string>();
  EXPECT_EQ(proxy.parent_path(), proxies);
  EXPECT_EQ(proxy.filename().string().size(), 16u + 4u);  // key + ".mp4"
  const json video = first_stream(probe_json(proxy), "video");
  EXPECT_EQ(video["height"], 720);
  EXPECT_EQ(video["width"].get<int>() % 2, 0);
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(first_stream(probe_json(proxy), "audio")["codec_name"], "aac");

  // An unchanged source hits the cache: the same path comes back and the file is left untouched.
  const auto made_at = fs::last_write_time(proxy);
  const Reply again = ensure(source);
  EXPECT_EQ(again.value, first.value);
  EXPECT_EQ(fs::last_write_time(proxy), made_at);  // not converted again

  // Moving the modification time changes the key, so a second proxy is made beside the first.
  fs::last_write_time(source, fs::last_write_time(source) - std::chrono::seconds(10));
  const Reply touched = ensure(source);
  ASSERT_TRUE(touched.ok) << touched.error;
  EXPECT_NE(touched.value, first.value);
  EXPECT_TRUE(fs::exists(proxy));  // the old proxy stays
  EXPECT_EQ(proxy_folder_names().size(), 2u);
}

TEST_F(PreviewProxy, RequestsAtOnceForOneSourceShareOneConversion) {
  const auto source = make_test_video(tmp / "shared.mp4", "320x240", "25", 2, true);
  std::vector<std::future<Reply>> replies;
  // Three threads call at once, and each blocks on its own future until the shared conversion
  // ends.
  for (int i = 0; i < 3; ++i) replies.push_back(std::async(std::launch::async, [&] { return ensure(source); }));
  std::vector<Reply> answers;
  for (auto& reply : replies) answers.push_back(reply.get());
  for (const auto& answer : answers) {
    ASSERT_TRUE(answer.ok) << answer.error;
    EXPECT_EQ(answer.value, answers[0].value);
  }
  // One finished proxy and no stray temporary file; it plays to its end.
  EXPECT_EQ(proxy_folder_names(), std::vector<std::string>{fs::path(answers[0].value.get<std::string>()).filename()});
  // The frame count confirms that every waiting caller got the finished conversion rather than a
  // partial file.
  EXPECT_EQ(first_stream(probe_json(answers[0].value.get<std::string>()), "video")["nb_frames"], "50");
}

TEST_F(PreviewProxy, ACorruptSourceLeavesNothingBehind) {
  const auto source = tmp / "corrupt.mp4";
  std::ofstream(source) << "this is not a video\n";
  const Reply r = ensure(source);
  ASSERT_FALSE(r.ok);
  EXPECT_TRUE(r.error.starts_with("proxy 转码失败: ")) << r.error;
  // The error text is trimmed, so ffmpeg's final newline does not reach the page.
  EXPECT_NE(r.error.back(), '\n');
  // An empty folder shows the work file was unlinked after the failed run.
  EXPECT_TRUE(proxy_folder_names().empty());
}

TEST_F(PreviewProxy, FailuresBeforeFfmpegRuns) {
  const Reply missing = ensure(tmp / "gone.mp4");
  // The key step fails on the missing source, but only after the cache folder has already been
  // created.
  EXPECT_EQ(missing.error, "读取视频元数据失败: No such file or directory");
  EXPECT_TRUE(fs::is_directory(proxies));

  // This harness is given no app folders, so the command stops before it needs a cache directory.
  CommandHarness homeless;
  const Reply no_cache = homeless.call(ensure_preview_proxy, "ensure_preview_proxy",
                                       {{"videoPath", "/tmp/x.mp4"}, {"durationMs", 1}});
  EXPECT_TRUE(no_cache.error.starts_with("获取缓存目录失败: ")) << no_cache.error;

  // A plain file where the cache folder should be makes create_directories fail.
  std::ofstream(tmp / "blocker") << "a file where the cache folder should be";
  CommandHarness blocked{AppDirs{tmp / "data", tmp / "blocker"}};
  const Reply cannot_create = blocked.call(ensure_preview_proxy, "ensure_preview_proxy",
                                           {{"videoPath", "/tmp/x.mp4"}, {"durationMs", 1}});
  EXPECT_TRUE(cannot_create.error.starts_with("创建 proxy 缓存目录失败: ")) << cannot_create.error;
}

}  // namespace
}  // namespace kestrova::commands
