/*
 * This test feeds in a list with a comment line, encoded, localhost, remote and non-file URIs, and
 * a last line without CRLF. Only the three local files come back, decoded and in order. Empty
 * input gives no paths.
 */
#include "host/gtk/uri_list_paths.h"

#include <gtest/gtest.h>

namespace kestrova::gtk {
namespace {

TEST(UriListPaths, KeepsLocalFilesDecoded) {
  const std::string list =
      "# dragged from the file manager\r\n"
      "file:///home/u/%E6%AF%94%E8%B5%9B/match%201.mp4\r\n"
      "file://localhost/home/u/marks.kest\r\n"
      "file://nas/share/remote.mp4\r\n"
      "https://example.com/video.mp4\r\n"
      "file:///home/u/a%2Bb%23c.MOV";  // no line end after the last entry
  EXPECT_EQ(paths_from_uri_list(list), (std::vector<std::string>{"/home/u/比赛/match 1.mp4", "/home/u/marks.kest",
                                                                 "/home/u/a+b#c.MOV"}));
  EXPECT_TRUE(paths_from_uri_list("").empty());
}

}  // namespace
}  // namespace kestrova::gtk
