/*
 * Tests ArgReader's error texts and its null handling. A parameterised table runs a
 * path-then-recursive read, as delete_path does, over good, missing, null, mistyped and
 * differently cased arguments. Each case compares either the dumped value or the exact rejection
 * text. Separate tests cover the optional getters, list items and arguments that are not an
 * object.
 */
#include "command/arg_reader.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using nlohmann::json;

// Reads the argument list of delete_path-like commands: a text, then a boolean.
Reply read_text_then_bool(const json& args) {
  ArgReader r("delete_path", args);
  const auto path = r.text("path");
  const auto recursive = r.boolean("recursive");
  // Both reads happen before the check. The reader keeps only the first failure, and the
  // missing-everything case relies on that.
  if (!r.ok()) return r.failure();
  // nlohmann::json keeps object keys sorted, so the dump lists path before recursive.
  return Reply::success(json{{"path", path}, {"recursive", recursive}});
}

struct Case {
  const char* label;
  json args;
  bool ok;
  std::string text;
};

class ArgReading : public testing::TestWithParam<Case> {};

TEST_P(ArgReading, AnswersWithTheHostText) {
  const auto& c = GetParam();
  const Reply reply = read_text_then_bool(c.args);
  EXPECT_EQ(reply.ok, c.ok);
  if (c.ok) {
    EXPECT_EQ(reply.value.dump(), c.text);
  } else {
    EXPECT_EQ(reply.error, c.text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgReading,
    testing::Values(
        Case{"both", {{"path", "/a"}, {"recursive", true}}, true, R"({"path":"/a","recursive":true})"},
        Case{"extra keys ignored", {{"path", "/a"}, {"recursive", false}, {"other", 1}}, true,
             R"({"path":"/a","recursive":false})"},
        Case{"missing required", {{"path", "/a"}}, false, "command delete_path missing required key recursive"},
        Case{"first failure wins", json::object(), false, "command delete_path missing required key path"},
        Case{"null required is a type error", {{"path", nullptr}, {"recursive", true}}, false,
             "invalid args `path` for command `delete_path`: invalid type: null, expected a string"},
        Case{"wrong type", {{"path", 5}, {"recursive", true}}, false,
             "invalid args `path` for command `delete_path`: invalid type: integer `5`, expected a string"},
        Case{"wrong type second", {{"path", "/a"}, {"recursive", "yes"}}, false,
             "invalid args `recursive` for command `delete_path`: invalid type: string \"yes\", expected a boolean"},
        Case{"camelCase is exact", {{"Path", "/a"}, {"recursive", true}}, false,
             "command delete_path missing required key path"}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so every other character of the
      // label becomes an underscore. For example, "first failure wins" becomes first_failure_wins.
      std::string name = info.param.label;
      for (auto& ch : name) if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(ArgReader, OptionalArgumentsTreatNullAsAbsent) {
  // Nulls in optional keys read as absent without an error, unlike a null in a required key.
  ArgReader r("ffmpeg_clip_v2", json{{"target", nullptr}, {"playbackSpeed", 2}, {"forceReencode", nullptr}});
  EXPECT_FALSE(r.optional_value("target").has_value());
  EXPECT_EQ(r.optional_number("playbackSpeed"), 2.0);  // an integer is a number
  EXPECT_FALSE(r.optional_boolean("forceReencode").has_value());
  EXPECT_FALSE(r.optional_text("absent").has_value());
  EXPECT_TRUE(r.ok());
}

TEST(ArgReader, OptionalOfWrongTypeFails) {
  ArgReader r("ffmpeg_clip_v2", json{{"playbackSpeed", "fast"}});
  // An optional key that is present but of the wrong type still fails the reader.
  EXPECT_FALSE(r.optional_number("playbackSpeed").has_value());
  EXPECT_EQ(r.failure().error,
            "invalid args `playbackSpeed` for command `ffmpeg_clip_v2`: invalid type: string \"fast\", expected a number");
}

TEST(ArgReader, TextListChecksEveryItem) {
  ArgReader good("ffmpeg_merge", json{{"clipPaths", {"/a.mp4", "/b.mp4"}}});
  EXPECT_EQ(good.text_list("clipPaths"), (std::vector<std::string>{"/a.mp4", "/b.mp4"}));
  ArgReader bad("ffmpeg_merge", json{{"clipPaths", {"/a.mp4", 3}}});
  // The second item, 3, fails the list, and the text names the list's key together with that
  // item's type.
  bad.text_list("clipPaths");
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.failure().error,
            "invalid args `clipPaths` for command `ffmpeg_merge`: invalid type: integer `3`, expected a string");
}

TEST(ArgReader, NonObjectArgumentsReadAsEmpty) {
  // An array in place of an object is replaced by an empty object, so the first required key is
  // reported missing.
  ArgReader r("path_exists", json::array());
  r.text("path");
  EXPECT_EQ(r.failure().error, "command path_exists missing required key path");
}

}  // namespace
}  // namespace kestrova
