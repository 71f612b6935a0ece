/*
 * Checks version_line on sample banners: LF and CRLF endings, empty output, a leading line feed,
 * no line end at all, and an invalid byte that gets replaced.
 */
#include "commands/ffmpeg/tools/version_line.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kestrova::commands {
namespace {

TEST(VersionLine, IsTheFirstLineOfTheBanner) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ffmpeg version 5.1.9 Copyright\nbuilt with gcc\nconfiguration: ...\n", "ffmpeg version 5.1.9 Copyright"},
      {"ffmpeg version 6\r\nmore\r\n", "ffmpeg version 6"},
      {"", "unknown version"},
      {"\nffmpeg version 6\n", ""},
      {"no line end", "no line end"},
      {"bad \xFF byte\n", "bad \uFFFD byte"},
  };
  // Each pair is the output bytes, then the expected line.
  for (const auto& [out, line] : cases) EXPECT_EQ(version_line(out), line);
}

}  // namespace
}  // namespace kestrova::commands
