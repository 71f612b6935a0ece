/*
 * Tests fix the concat list's exact text, which names count as line breakers, where the list file
 * sits beside the output, and the full merge argument list.
 */
#include "commands/ffmpeg/args/concat_list.h"

#include <gtest/gtest.h>

namespace kestrova::commands {
namespace {

TEST(ConcatList, OneQuotedLinePerClipWithoutTrailingLineFeed) {
  EXPECT_EQ(concat_list_text({"/x/a.mp4", "/x/b.mp4"}), "file '/x/a.mp4'\nfile '/x/b.mp4'");
  // The quote closes the quoted name, an escaped quote follows, and a new quote reopens it, so
  // "it's" becomes "it'\''s".
  EXPECT_EQ(concat_list_text({"/tmp/it's here.mp4"}), "file '/tmp/it'\\''s here.mp4'");
  // A relative name stays relative to the list's folder but can never read as a protocol.
  EXPECT_EQ(concat_list_text({"http:clip.mp4"}), "file './http:clip.mp4'");
}

TEST(ConcatList, NamesThatWouldBreakALineAreRecognised) {
  EXPECT_FALSE(breaks_concat_line("/x/it's a clip.mp4"));
  EXPECT_TRUE(breaks_concat_line("/x/a.mp4\nfile '/etc/passwd'"));
  EXPECT_TRUE(breaks_concat_line("/x/a.mp4\r"));
  // The explicit length 10 keeps the NUL and the text after it inside the string.
  EXPECT_TRUE(breaks_concat_line(std::string("/x/a\0b.mp4", 10)));
}

TEST(ConcatList, LivesInTheOutputsFolder) {
  EXPECT_EQ(concat_list_path("/x/y/out.mp4"), "/x/y/_concat_list.txt");
  EXPECT_EQ(concat_list_path("/out.mp4"), "/_concat_list.txt");
  EXPECT_EQ(concat_list_path("out.mp4"), "_concat_list.txt");
  // With a trailing slash, "out" is the last part, so the list goes into its parent /x/y.
  EXPECT_EQ(concat_list_path("/x/y/out/"), "/x/y/_concat_list.txt");
  EXPECT_EQ(concat_list_path(""), std::nullopt);
  EXPECT_EQ(concat_list_path("/"), std::nullopt);
}

TEST(ConcatList, MergeArguments) {
  EXPECT_EQ(merge_args("/x/_concat_list.txt"),
            (std::vector<std::string>{"-y", "-f", "concat", "-safe", "0", "-i", "/x/_concat_list.txt", "-c", "copy",
                                      "-c:a", "aac", "-af", "aresample=async=1:min_hard_comp=0.001"}));
  // A bare list name gets "./" in front, as any relative path does.
  EXPECT_EQ(merge_args("_concat_list.txt")[6], "./_concat_list.txt");
}

}  // namespace
}  // namespace kestrova::commands
