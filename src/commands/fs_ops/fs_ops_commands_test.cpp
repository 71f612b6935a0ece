/*
 * Runs the file commands end to end inside a fresh temporary folder. The fixture creates and
 * removes that folder, builds a CommandEnv around a real Runtime, and drives each command
 * coroutine to completion from the test thread. The tests cover listing depth and byte order, a
 * table of answers and exact error texts, deletion that never follows links, and the path pair
 * handed to the media allow list, which can be told to refuse.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <filesystem>
#include <fstream>

#include "commands/fs_ops/canonical_form.h"
#include "commands/fs_ops/fs_ops_commands.h"
#include "command/testing/null_services.h"

namespace kestrova::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Records every pair it is given and answers `refusal`. That stays empty, meaning a grant, unless
// a test sets a reason.
struct RecordingAllowList : MediaAllowList {
  std::optional<std::string> allow(std::string_view rebuilt, std::string_view canonical) override {
    grants.emplace_back(rebuilt, canonical);
    return refusal;
  }
  std::vector<std::pair<std::string, std::string>> grants;
  std::optional<std::string> refusal;
};

using Command = boost::asio::awaitable<Reply> (*)(ArgReader&, CommandEnv&);

class FsCommands : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrova-fs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // mkdtemp fills in the Xs and creates the folder. Resolving it to canonical form removes any
    // link in the temporary path, so canonical paths the command computes equal the expected at()
    // paths.
    root = fs::canonical(pattern).string();
  }
  void TearDown() override { fs::remove_all(root); }

  Reply run(Command command, json args) {
    ArgReader reader("test", args);
    // co_spawn starts the command on the runtime's executor, and get() blocks this thread until
    // the Reply is ready, so each call ends before the next one starts.
    return boost::asio::co_spawn(runtime.executor(), command(reader, env), boost::asio::use_future).get();
  }
  std::string at(std::string_view rel) const { return root + "/" + std::string(rel); }
  // Parent folders are created first, so nested names such as "cam1/x.mp4" need no setup.
  void touch(std::string_view rel, std::string_view content = "") {
    fs::create_directories(fs::path(at(rel)).parent_path());
    std::ofstream(at(rel), std::ios::binary) << content;
  }

  std::string root;
  Runtime runtime{2, 2};
  NullEvents events;
  InlineUi ui;
  RecordingAllowList allow_list;
  // allow_list is passed as the media member, which the grants test later sets to null.
  CommandEnv env{runtime, events, ui, std::nullopt, &allow_list};
};

// sub_dir is null for a top-level file and holds the sub-folder's name for a file found one level
// down.
json entry(const std::string& path, const std::string& name, json sub_dir) {
  return {{"path", path}, {"file_name", name}, {"sub_dir", sub_dir}};
}

TEST_F(FsCommands, ListingSkipsHiddenNamesAndGoesOneLevelDown) {
  // Hidden names are skipped at both levels, and the ".cache" folder is skipped whole. "cam1/deep"
  // is only looked at as an entry of cam1, so y.mp4 is never reached.
  for (auto rel : {"b.mp4", ".DS_Store", "cam1/x.mp4", "cam1/.hidden.mp4", "cam1/deep/y.mp4", ".cache/z.mp4", "a.mp4"}) {
    touch(rel);
  }
  const Reply reply = run(list_dir_files, {{"dirPath", root}});
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value, json::array({entry(at("a.mp4"), "a.mp4", nullptr), entry(at("b.mp4"), "b.mp4", nullptr),
                                      entry(at("cam1/x.mp4"), "x.mp4", "cam1")}));
}

TEST_F(FsCommands, ListingSortsByBytesAndInterleavesSubFolders) {
  // Byte order puts "B" (0x42) before "a" (0x61) and "a.mp4" before the longer "a.mp4.part".
  // "b/x.mp4" falls between those and "c.mp4" because whole paths are compared.
  for (auto rel : {"c.mp4", "a.mp4.part", "B.mp4", "b/x.mp4", "a.mp4", "\xff.mp4"}) touch(rel);
  // The link to a file is listed as a file. The dangling link fails its followed lookup and is
  // left out.
  fs::create_symlink(at("a.mp4"), at("link.mp4"));
  fs::create_symlink(at("gone.mp4"), at("dangling.mp4"));
  const Reply reply = run(list_dir_files, {{"dirPath", root + "/"}});  // a trailing "/" adds no second one
  ASSERT_TRUE(reply.ok) << reply.error;
  std::vector<std::string> paths;
  for (const auto& e : reply.value) paths.push_back(e["path"]);
  // The byte 0xFF is not UTF-8 and comes back as U+FFFD. Its lead byte 0xEF sorts after every
  // ASCII name, so it ends the list.
  EXPECT_EQ(paths, (std::vector<std::string>{at("B.mp4"), at("a.mp4"), at("a.mp4.part"), at("b/x.mp4"), at("c.mp4"),
                                             at("link.mp4"), at("\xEF\xBF\xBD.mp4")}));
  EXPECT_EQ(reply.value.back()["file_name"], "\xEF\xBF\xBD.mp4");
}

TEST_F(FsCommands, AnswersAndErrors) {
  touch("file.txt", "\xEF\xBB\xBFhello 射门\n");
  touch("bad.txt", "ok\xC3(");
  touch("full/inner.txt");
  touch("way/x_clips");
  fs::create_directories(at("empty"));
  fs::create_directories(at("v"));
  touch("huge.json");
  // Exactly one byte over the limit, so the refusal comes from the size and not from the content.
  fs::resize_file(at("huge.json"), 64 * 1024 * 1024 + 1);  // sparse: no disk space taken
  // The output-dir cases show the naming rule. Only the last extension is dropped, so
  // "match.final.mp4" gives "match.final_clips". A name with only a leading dot is kept whole, and
  // a trailing slash is ignored.
  struct Case {
    std::string what;
    Command command;
    json args;
    Reply expected;
  };
  // The cases run in order against one folder. The "again" and "create existing" cases rely on
  // folders that the case before them made.
  const std::vector<Case> cases{
      {"listing a file", list_dir_files, {{"dirPath", at("file.txt")}}, Reply::failure("不是目录: " + at("file.txt"))},
      {"listing nothing", list_dir_files, {{"dirPath", at("nope")}}, Reply::failure("不是目录: " + at("nope"))},
      {"listing an empty folder", list_dir_files, {{"dirPath", at("empty")}}, Reply::success(json::array())},
      {"output dir", create_output_dir, {{"videoPath", at("v/game.MOV")}}, Reply::success(at("v/game_clips"))},
      {"output dir again", create_output_dir, {{"videoPath", at("v/game.MOV")}}, Reply::success(at("v/game_clips"))},
      {"inner dots", create_output_dir, {{"videoPath", at("v/match.final.mp4")}}, Reply::success(at("v/match.final_clips"))},
      {"leading dot", create_output_dir, {{"videoPath", at("v/.hidden")}}, Reply::success(at("v/.hidden_clips"))},
      {"trailing slash", create_output_dir, {{"videoPath", at("v/clip.mp4/")}}, Reply::success(at("v/clip_clips"))},
      {"missing levels", create_output_dir, {{"videoPath", at("new/deep/a.mp4")}}, Reply::success(at("new/deep/a_clips"))},
      {"ends in ..", create_output_dir, {{"videoPath", at("v/..")}}, Reply::failure("无法获取视频文件名")},
      {"root", create_output_dir, {{"videoPath", "/"}}, Reply::failure("无法获取视频所在目录")},
      {"empty", create_output_dir, {{"videoPath", ""}}, Reply::failure("无法获取视频所在目录")},
      {"file in the way", create_output_dir, {{"videoPath", at("way/x.mp4")}},
       Reply::failure("创建输出目录失败: File exists (os error 17)")},
      {"text with BOM", read_file_text, {{"filePath", at("file.txt")}}, Reply::success("\xEF\xBB\xBFhello 射门\n")},
      {"invalid UTF-8", read_file_text, {{"filePath", at("bad.txt")}},
       Reply::failure("读取文件失败: stream did not contain valid UTF-8")},
      {"reading a folder", read_file_text, {{"filePath", at("empty")}},
       Reply::failure("读取文件失败: Is a directory (os error 21)")},
      {"reading nothing", read_file_text, {{"filePath", at("nope.txt")}}, Reply::failure("文件不存在: " + at("nope.txt"))},
      {"a file over 64 MiB", read_file_text, {{"filePath", at("huge.json")}},
       Reply::failure("读取文件失败: 文件过大（超过 64 MiB）")},
      {"a device without end", read_file_text, {{"filePath", "/dev/zero"}},
       Reply::failure("读取文件失败: 文件过大（超过 64 MiB）")},
      {"create nested", create_dir, {{"dirPath", at("m/n/o")}}, Reply::success(at("m/n/o"))},
      {"create existing", create_dir, {{"dirPath", at("m/n/o")}}, Reply::success(at("m/n/o"))},
      {"create over a file", create_dir, {{"dirPath", at("file.txt")}},
       Reply::failure("创建目录失败: File exists (os error 17)")},
      {"create below a file", create_dir, {{"dirPath", at("file.txt/sub")}},
       Reply::failure("创建目录失败: Not a directory (os error 20)")},
      {"NUL in a path", create_dir, {{"dirPath", at("nul") + std::string(1, '\0') + "x"}},
       Reply::failure("创建目录失败: file name contained an unexpected NUL byte")},
      {"delete a non-empty folder", delete_path, {{"path", at("full")}, {"recursive", false}},
       Reply::failure("删除空目录失败: Directory not empty (os error 39)")},
      {"delete nothing", delete_path, {{"path", at("nope")}, {"recursive", true}}, Reply::success()},
      {"delete_file nothing", delete_file, {{"filePath", at("nope")}}, Reply::success()},
      {"delete_file a folder", delete_file, {{"filePath", at("empty")}},
       Reply::failure("删除文件失败: Is a directory (os error 21)")},
      {"exists", path_exists, {{"path", at("file.txt")}}, Reply::success(true)},
      {"exists empty text", path_exists, {{"path", ""}}, Reply::success(false)},
      {"exists up to a NUL", path_exists, {{"path", at("file.txt") + std::string(1, '\0')}}, Reply::success(false)},
  };
  // All three fields are compared, so both the error text and the value must match exactly.
  for (const auto& c : cases) {
    const Reply reply = run(c.command, c.args);
    EXPECT_EQ(reply.ok, c.expected.ok) << c.what << ": " << reply.error;
    EXPECT_EQ(reply.error, c.expected.error) << c.what;
    EXPECT_EQ(reply.value, c.expected.value) << c.what;
  }
  EXPECT_TRUE(fs::is_directory(at("new/deep/a_clips")));
  EXPECT_TRUE(fs::exists(at("full/inner.txt"))) << "a refused removal removes nothing";
  EXPECT_TRUE(fs::exists(at("empty")));
}

TEST_F(FsCommands, DeletionRemovesWhatItNamesAndNoMore) {
  // tree/a/link points at keep from inside the tree being removed, and link-to-keep points at it
  // from outside.
  touch("tree/a/b/c.txt");
  touch("tree/d.txt");
  touch("keep/precious.txt");
  fs::create_symlink(at("keep"), at("tree/a/link"));
  fs::create_symlink(at("keep"), at("link-to-keep"));
  fs::create_directories(at("hollow"));
  touch("plain.txt");

  // Each removal succeeds whatever its target is: a tree, a link, an empty folder and a plain
  // file.
  EXPECT_TRUE(run(delete_path, {{"path", at("tree")}, {"recursive", true}}).ok);
  EXPECT_TRUE(run(delete_path, {{"path", at("link-to-keep")}, {"recursive", true}}).ok);
  EXPECT_TRUE(run(delete_path, {{"path", at("hollow")}, {"recursive", false}}).ok);
  EXPECT_TRUE(run(delete_path, {{"path", at("plain.txt")}, {"recursive", false}}).ok);
  EXPECT_FALSE(fs::exists(at("tree")));
  EXPECT_FALSE(fs::is_symlink(at("link-to-keep")));
  EXPECT_FALSE(fs::exists(at("hollow")));
  EXPECT_FALSE(fs::exists(at("plain.txt")));
  EXPECT_TRUE(fs::exists(at("keep/precious.txt"))) << "links are removed, never followed";

  // Both calls answer success, but only the real file is removed.
  touch("gone.txt");
  fs::create_symlink(at("nowhere"), at("dangling"));
  EXPECT_TRUE(run(delete_file, {{"filePath", at("gone.txt")}}).ok);
  EXPECT_TRUE(run(delete_file, {{"filePath", at("dangling")}}).ok);
  EXPECT_FALSE(fs::exists(at("gone.txt")));
  EXPECT_TRUE(fs::is_symlink(at("dangling"))) << "a dangling link counts as absent";
}

TEST_F(FsCommands, GrantsTheRebuiltAndTheCanonicalForm) {
  touch("real/a.mp4");
  fs::create_symlink(at("real"), at("link"));
  struct Case {
    std::string sent;
    std::string rebuilt;
  };
  // The rebuilt form drops doubled slashes and "." parts but keeps ".." as sent. The canonical
  // form resolves the link to real.
  const std::vector<Case> cases{
      {root + "//link/./a.mp4", at("link/a.mp4")},
      {root + "/real/../link/a.mp4", at("real/../link/a.mp4")},
      {root + "/real/", at("real")},  // a folder is granted too; it serves nothing
  };
  for (const auto& c : cases) {
    allow_list.grants.clear();
    const Reply reply = run(allow_media_path, {{"path", c.sent}});
    ASSERT_TRUE(reply.ok) << c.sent << ": " << reply.error;
    EXPECT_EQ(reply.value, json(nullptr));
    ASSERT_EQ(allow_list.grants.size(), 1u);
    EXPECT_EQ(allow_list.grants[0].first, c.rebuilt);
    // The canonical form names the file through real, or real itself for the folder case.
    EXPECT_EQ(allow_list.grants[0].second, c.sent.ends_with("/") ? at("real") : at("real/a.mp4"));
  }

  // The error repeats the path exactly as sent, doubled slash included.
  const std::string missing = root + "//no such?.mp4";
  EXPECT_EQ(run(allow_media_path, {{"path", missing}}).error, "文件不存在: " + missing);
  // A refusal from the allow list is passed through after the command's own prefix.
  allow_list.refusal = "address in use";
  EXPECT_EQ(run(allow_media_path, {{"path", at("real/a.mp4")}}).error, "放行媒体路径失败: address in use");
  env.media = nullptr;
  EXPECT_EQ(run(allow_media_path, {{"path", at("real/a.mp4")}}).error, "放行媒体路径失败: media server unavailable");
}

TEST_F(FsCommands, CanonicalFormResolvesTheLongestLeadingPart) {
  fs::create_directories(at("real"));
  fs::create_symlink(at("real"), at("link"));
  // "link/../link" exists and resolves to real, and the missing tail is appended unchanged.
  EXPECT_EQ(canonical_form(at("link/../link/missing/x.mp4")), at("real/missing/x.mp4"));
  // Nothing past root exists here, so the ".." is kept rather than applied.
  EXPECT_EQ(canonical_form(at("missing/../x.mp4")), at("missing/../x.mp4"));
}

}  // namespace
}  // namespace kestrova::commands
