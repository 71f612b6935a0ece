/*
 * Tests the picker commands through the test environment, using a fake panel that records each
 * request and returns a preset answer. Each command must ask for the panel of its kind, with its
 * filter and defaults. The reply must carry the panel's path unchanged, apart from bytes that are
 * not valid UTF-8.
 */
#include <gtest/gtest.h>

#include "app/command_test_support.h"

namespace kestrova {
namespace {

using nlohmann::json;

/// Stands in for the GTK panels: records what it was asked and answers as told.
struct FakeDialogs : FileDialogs {
  std::optional<PanelAnswer> show(const PanelRequest& request) override {
    asked = request;
    return answer;
  }
  std::optional<PanelRequest> asked;
  std::optional<PanelAnswer> answer;
};

class Pickers : public testing::Test {
 protected:
  // The environment's dialogs point at the fake, because the commands reach the panel through
  // env.dialogs.
  Pickers() { t.env.dialogs = &dialogs; }
  testing_support::TestEnv t;
  FakeDialogs dialogs;
};

TEST_F(Pickers, AskForThePanelOfTheirKind) {
  const FileFilter videos{"视频文件", {"mp4", "mov", "avi", "mkv", "wmv", "flv", "webm"}};
  const FileFilter marks{"打点文件", {"kest", "json", "txt"}};
  const FileFilter mp4{"MP4 视频", {"mp4"}};
  struct Case {
    std::string command;
    json args;
    PanelRequest expected;
  };
  const std::vector<Case> cases{
      {"pick_video_file", json::object(), {PanelKind::open_file, videos, {}, {}}},
      {"pick_marker_file", json::object(), {PanelKind::open_file, marks, {}, {}}},
      {"pick_directory", json::object(), {PanelKind::choose_folder, {}, {}, {}}},
      {"pick_save_path",
       {{"defaultDir", "/home/u/比赛"}, {"defaultFileName", "集锦.mp4"}},
       {PanelKind::save_file, mp4, "/home/u/比赛", "集锦.mp4"}},
      {"pick_save_path", {{"defaultDir", ""}, {"defaultFileName", ""}}, {PanelKind::save_file, mp4, {}, ""}},
  };
  for (const auto& c : cases) {
    // Cleared on each round, so a command that asks for no panel fails the ASSERT instead of
    // passing on the previous request.
    dialogs.asked.reset();
    const Reply reply = t.call(c.command, c.args);
    EXPECT_TRUE(reply.ok) << c.command << ": " << reply.error;
    ASSERT_TRUE(dialogs.asked) << c.command;
    EXPECT_TRUE(*dialogs.asked == c.expected) << c.command << " " << c.args.dump();
  }
  // defaultFileName is required, so a call that gives only defaultDir is rejected by the reader.
  EXPECT_EQ(t.call("pick_save_path", {{"defaultDir", "/tmp"}}).error,
            "command pick_save_path missing required key defaultFileName");
}

TEST_F(Pickers, AnswerThePathAsThePanelGivesIt) {
  using K = PanelAnswer::Kind;
  struct Case {
    std::optional<PanelAnswer> answer;
    Reply expected;
  };
  const std::vector<Case> cases{
      {std::nullopt, Reply::success()},
      {PanelAnswer{K::path, "/videos/A.MP4"}, Reply::success("/videos/A.MP4")},
      {PanelAnswer{K::path, "/out/合集"}, Reply::success("/out/合集")},
      {PanelAnswer{K::path, "/videos/\xFF\xFEgame.mp4"}, Reply::success("/videos/\uFFFD\uFFFDgame.mp4")},
      {PanelAnswer{K::url, "sftp://nas/videos/a.mp4"}, Reply::failure("路径转换失败: URL is not a valid path")},
  };
  for (const auto& c : cases) {
    dialogs.answer = c.answer;
    // Every case goes through pick_save_path, whose answer passes through picker_reply as
    // pick_video_file's does.
    const Reply reply = t.call("pick_save_path", {{"defaultDir", ""}, {"defaultFileName", "a.mp4"}});
    EXPECT_EQ(reply.ok, c.expected.ok);
    EXPECT_EQ(reply.value, c.expected.value);
    EXPECT_EQ(reply.error, c.expected.error);
  }
}

}  // namespace
}  // namespace kestrova
