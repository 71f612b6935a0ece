/*
 * Tests the name sanitizer, the plain-component check behind child_path, and the JSON form of
 * FileMeta against fixed inputs.
 */
#include "commands/receiver/state/sanitize_name.h"

#include <gtest/gtest.h>

#include "commands/receiver/state/file_meta.h"
#include "commands/receiver/state/media_path.h"

namespace kestrova::receiver {
namespace {

TEST(SanitizeName, KeepsTheLastPieceTrimmed) {
  // Covers separators, Unicode spaces at the ends only, dot names and a NUL built with an explicit
  // length; inner spaces, colons and "..." survive untouched.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"clip.mp4", "clip.mp4"},
      {"DCIM/Camera/clip.mp4", "clip.mp4"},
      {"DCIM\\Camera\\clip.mp4", "clip.mp4"},
      {"  clip.mp4\t", "clip.mp4"},
      {"my clip .MOV", "my clip .MOV"},
      {"", "file"},
      {".", "file"},
      {" .. ", "file"},
      {"videos/", "file"},
      {"...", "..."},
      {".hidden.mp4", ".hidden.mp4"},
      {"x.part", "x.part"},
      {"\u3000clip.mp4\u00a0", "clip.mp4"},
      {"a\u3000b\u00a0c", "a\u3000b\u00a0c"},
      {"\u2028\u205f\u0085", "file"},
      {"a:b*c", "a:b*c"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [announced, safe] : cases) EXPECT_EQ(sanitize_name(announced), safe) << announced;
}

TEST(MediaPath, RefusesAnythingButOnePlainComponent) {
  // The NUL case is built with length 4, so the bytes after the NUL stay in the string.
  for (const std::string& bad : std::vector<std::string>{"", ".", "..", "a/b", "a\\b", std::string("..\0x", 4)}) {
    EXPECT_FALSE(child_path("/m", bad)) << bad;
  }
  EXPECT_EQ(child_path("/m", "rec 1").value(), std::filesystem::path("/m/rec 1"));
  EXPECT_EQ(child_path("/m", "...").value(), std::filesystem::path("/m/..."));
}

TEST(FileMeta, WritesSortedCompactKeys) {
  // The largest 64-bit size checks that the number passes through JSON exactly; keys print in
  // sorted order, not in field order.
  const FileMeta meta{.id = "i", .kind = "video", .file_uuid = "u", .name = "n", .size = 18446744073709551615ull};
  EXPECT_EQ(to_json(meta).dump(),
            R"({"file_uuid":"u","id":"i","kind":"video","name":"n","size":18446744073709551615})");
}

}  // namespace
}  // namespace kestrova::receiver
