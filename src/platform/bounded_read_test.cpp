/*
 * Checks read_bounded at and just past the limit on a ten-byte temporary file, on devices with no
 * known size, and on a path that cannot open.
 */
#include "platform/bounded_read.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kestrova {
namespace {

namespace fs = std::filesystem;

TEST(BoundedRead, TakesUpToTheLimitAndRefusesOneByteMore) {
  const fs::path file = fs::temp_directory_path() / ("kestrova-bounded-" + std::to_string(::getpid()));
  std::ofstream(file, std::ios::binary) << "0123456789";
  struct Case {
    std::string path;
    std::size_t limit;
    std::string bytes;
    bool too_large;
  };
  // A limit of 10 takes the file and 9 refuses it; /dev/zero never ends, so only the running check
  // stops it; /dev/null with limit 0 yields nothing and is not too large.
  const std::vector<Case> cases{
      {file.string(), 10, "0123456789", false},
      {file.string(), 9, "", true},
      {file.string(), 0, "", true},
      // No size to look at first: the limit holds while reading.
      {"/dev/zero", 100 * 1024, "", true},
      {"/dev/null", 0, "", false},
  };
  for (const auto& c : cases) {
    const BoundedRead read = read_bounded(c.path, c.limit);
    EXPECT_EQ(read.error, 0) << c.path << " " << c.limit;
    EXPECT_EQ(read.bytes, c.bytes) << c.path << " " << c.limit;
    EXPECT_EQ(read.too_large, c.too_large) << c.path << " " << c.limit;
  }
  // A path below a regular file fails to open with ENOTDIR, passed through as the error.
  EXPECT_EQ(read_bounded((file / "below").string(), 10).error, ENOTDIR);
  fs::remove(file);
  EXPECT_EQ(too_large_text(kMarkFileLimit), "文件过大（超过 64 MiB）");
}

}  // namespace
}  // namespace kestrova
