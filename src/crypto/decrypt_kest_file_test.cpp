/*
 * Runs decrypt_kest_file on real files in a per-process temporary folder and checks each reply's
 * ok flag together with its text or its error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/command_test_support.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

TEST(DecryptKestFile, ReadsTheFileItIsGiven) {
  testing_support::TestEnv t;
  const fs::path dir = fs::temp_directory_path() / ("kestrova-decrypt-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "plain.txt") << "{\"dots\":[]}";
  std::ofstream(dir / "empty.kest");
  std::ofstream(dir / "huge.kest");
  // One byte over 64 MiB, so the size limit, not the content, decides the reply.
  fs::resize_file(dir / "huge.kest", 64 * 1024 * 1024 + 1);  // sparse: no disk space taken

  struct Case {
    std::string path;
    bool ok;
    std::string expected;  // the text, or the error text
  };
  // A directory passes stat but fails at the read, and /dev/zero never ends, so the read has to
  // stop at the limit.
  const std::vector<Case> cases{
      {(dir / "plain.txt").string(), true, "{\"dots\":[]}"},
      {(dir / "empty.kest").string(), false, "文件为空（0 字节）"},
      {(dir / "missing.kest").string(), false, "文件不存在: " + (dir / "missing.kest").string()},
      {"relative/missing.kest", false, "文件不存在: relative/missing.kest"},
      {dir.string(), false, "读取文件失败: Is a directory (os error 21)"},
      {(dir / "huge.kest").string(), false, "读取文件失败: 文件过大（超过 64 MiB）"},
      {"/dev/zero", false, "读取文件失败: 文件过大（超过 64 MiB）"},
  };
  for (const auto& c : cases) {
    const Reply reply = t.call("decrypt_kest_file", {{"filePath", c.path}});
    EXPECT_EQ(reply.ok, c.ok) << c.path;
    // A success carries the text as a JSON string; a failure is compared by its error text.
    EXPECT_EQ(c.ok ? reply.value.get<std::string>() : reply.error, c.expected) << c.path;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kestrova
