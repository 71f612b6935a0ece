/*
 * Tests open_in_file_manager with a fake xdg-open placed first on PATH, which writes its pid and
 * arguments to a record file for the tests to read back. SetUp and TearDown create and remove a
 * per-process temporary folder and restore PATH.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/command_test_support.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

/// A fake xdg-open first on the search path that records its pid and its
/// arguments (NUL-separated) and exits at once.
class OpenInFileManager : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kestrova-open-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "bin");
    // The script writes a .part file and then renames it, so the record appears only once it is
    // complete and wait_for_record never reads half of it.
    std::ofstream(dir_ / "bin" / "xdg-open") << "#!/bin/sh\n"
                                               "printf '%s\\0' \"$$\" \"$@\" > \"$0.part\"\n"
                                               "mv \"$0.part\" \"$0.record\"\n";
    fs::permissions(dir_ / "bin" / "xdg-open", fs::perms::owner_all);
    // Copied into a string before setenv changes the variable, so TearDown can restore it.
    saved_path_ = std::getenv("PATH");
    ::setenv("PATH", ((dir_ / "bin").string() + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    fs::remove_all(dir_);
  }

  /// The fake's record: its pid first, then each argument.
  std::vector<std::string> wait_for_record() {
    const fs::path record = dir_ / "bin" / "xdg-open.record";
    // Polls up to 1000 times at 10 ms each, about ten seconds; if the file never appears, the
    // stream is empty and no fields are returned.
    for (int i = 0; i < 1000 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> fields;
    // Each field ends with a NUL, as printf '%s\0' writes it; e.g. "123\0/a\0" gives {"123",
    // "/a"}.
    for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
      fields.push_back(text.substr(start, end - start));
    }
    return fields;
  }

  static bool gone(pid_t pid) {
    for (int i = 0; i < 1000; ++i) {
      // Signal 0 only probes for the process. A zombie still exists, so this turns true only once
      // the process has been reaped and kill fails with ESRCH.
      if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  testing_support::TestEnv t;
  fs::path dir_;
  std::string saved_path_;
};

TEST_F(OpenInFileManager, HandsThePathToXdgOpenAsOneArgumentAndReapsIt) {
  // A name full of shell syntax: if a shell read it, touch would create pwned.
  const fs::path folder = dir_ / "clips; $(touch pwned) 'x'";
  fs::create_directories(folder);
  const Reply reply = t.call("open_in_file_manager", {{"dirPath", folder.string()}});
  ASSERT_TRUE(reply.ok) << reply.error;
  EXPECT_EQ(reply.value, json(nullptr));

  const auto record = wait_for_record();
  // Exactly two fields, the pid and one argument, so the path was passed without being split.
  ASSERT_EQ(record.size(), 2u);
  EXPECT_EQ(record[1], folder.string());
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
  EXPECT_TRUE(gone(std::stoi(record[0]))) << "xdg-open was left as a zombie";
}

TEST_F(OpenInFileManager, RefusesWhatItCannotOpen) {
  std::ofstream(dir_ / "clip.mp4") << "x";
  EXPECT_TRUE(t.call("open_in_file_manager", {{"dirPath", (dir_ / "clip.mp4").string()}}).ok);
  EXPECT_EQ(wait_for_record().size(), 2u);  // a file is opened too, with its default application

  const std::string missing = (dir_ / "missing").string();
  EXPECT_EQ(t.call("open_in_file_manager", {{"dirPath", missing}}).error, "目录不存在: " + missing);
  // Both "." and "" fail the leading-slash check before stat is called.
  EXPECT_EQ(t.call("open_in_file_manager", {{"dirPath", "."}}).error, "目录不存在: .");
  EXPECT_EQ(t.call("open_in_file_manager", {{"dirPath", ""}}).error, "目录不存在: ");

  ::setenv("PATH", (dir_ / "empty").string().c_str(), 1);
  EXPECT_EQ(t.call("open_in_file_manager", {{"dirPath", dir_.string()}}).error,
            "打开文件管理器失败: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace kestrova
