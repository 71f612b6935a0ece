/*
 * Tests the mapping of ffprobe output, starting from a JSON fixture with one H.264 video stream
 * and one AAC audio stream that each case edits before mapping it. Plain tests cover the full key
 * set, the fallbacks, stream choice and the video lead. Parameterized suites cover creation times,
 * rotation sources and the fatal failures, with each case named and printed by its name field. A
 * final table checks parse_fps on edge cases.
 */
#include "commands/ffmpeg/probe/video_metadata.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrova::commands {
namespace {

using nlohmann::json;

json video_stream() {
  return {{"codec_type", "video"},       {"codec_name", "h264"},    {"profile", "High"},
          {"width", 1920},               {"height", 1080},          {"r_frame_rate", "30000/1001"},
          {"avg_frame_rate", "25/1"},    {"pix_fmt", "yuv420p"},    {"sample_aspect_ratio", "1:1"}};
}

json audio_stream() {
  return {{"codec_type", "audio"}, {"codec_name", "aac"}, {"sample_rate", "48000"}, {"channels", 2},
          {"channel_layout", "stereo"}};
}

json probe_output() {
  // 2024-05-01T10:20:30Z is 19844 days plus 37230 seconds after the epoch, which is 1714558830 s;
  // the expectations below use that value in milliseconds.
  return {{"format", {{"duration", "12.345678"}, {"tags", {{"creation_time", "2024-05-01T10:20:30.000000Z"}}}}},
          {"streams", {video_stream(), audio_stream()}}};
}

VideoMetadata mapped(const json& output) {
  // Dumping the fixture to text makes the real parse path run. On failure the error is reported
  // and a default record is returned, so the test goes on to its other checks.
  auto result = map_probe_output(output.dump());
  EXPECT_TRUE(result) << result.error;
  return result.value.value_or(VideoMetadata{});
}

TEST(ProbeMapping, WritesAllEighteenKeys) {
  const json expected = {
      {"durationMs", 12345.678}, {"width", 1920},       {"height", 1080},         {"rFpsNum", 30000},
      {"rFpsDen", 1001},         {"avgFpsNum", 25},     {"avgFpsDen", 1},         {"vCodec", "h264"},
      {"vProfile", "High"},      {"pixFmt", "yuv420p"}, {"sar", "1:1"},           {"rotation", 0},
      {"hasAudio", true},        {"aCodec", "aac"},     {"aSampleRate", 48000},   {"aChannels", 2},
      {"aChannelLayout", "stereo"}, {"creationTimeMs", 1714558830000}};
  const json actual = to_json(mapped(probe_output()));
  // The key count checks the 18-key contract on its own. The dump comparison then checks every
  // value together with its JSON type.
  EXPECT_EQ(actual.size(), 18u);
  EXPECT_DOUBLE_EQ(actual["durationMs"].get<double>(), 12345.678);
  EXPECT_EQ(actual.dump(), expected.dump());
}

TEST(ProbeMapping, MissingAndMistypedValuesFallBackToDefaults) {
  json out = probe_output();
  out["format"]["duration"] = "N/A";  // ffprobe's text for an unknown length
  // Each value is wrong for its reader: a negative width, a float height, a zero denominator and
  // missing codec fields, so every one must fall back to its default.
  out["streams"][0] = {{"codec_type", "video"}, {"width", -4}, {"height", 1080.0}, {"r_frame_rate", "0/0"}};
  out["streams"][1] = {{"codec_type", "audio"}, {"codec_name", "aac"}, {"sample_rate", 48000}};
  const json m = to_json(mapped(out));
  EXPECT_EQ(m["durationMs"], 0.0);
  EXPECT_EQ(m["width"], 0);
  EXPECT_EQ(m["height"], 0);
  EXPECT_EQ(m["rFpsNum"], 0);
  EXPECT_EQ(m["rFpsDen"], 1);
  EXPECT_EQ(m["avgFpsDen"], 1);
  EXPECT_EQ(m["vCodec"], "");
  EXPECT_EQ(m["hasAudio"], true);
  EXPECT_EQ(m["aCodec"], "aac");
  EXPECT_EQ(m["aSampleRate"], nullptr);  // a number where ffprobe writes a string
  // The replaced audio stream has no channels or channel_layout, so both come out as null.
  EXPECT_EQ(m["aChannels"], nullptr);
  EXPECT_EQ(m["aChannelLayout"], nullptr);
}

TEST(ProbeMapping, WithoutAudioEveryAudioFieldIsNull) {
  json out = probe_output();
  // With only the video stream there is no audio match, yet all four audio keys must still appear,
  // as null.
  out["streams"] = {video_stream()};
  const json m = to_json(mapped(out));
  EXPECT_EQ(m["hasAudio"], false);
  for (const char* key : {"aCodec", "aSampleRate", "aChannels", "aChannelLayout"}) EXPECT_EQ(m[key], nullptr) << key;
}

TEST(ProbeMapping, TakesTheFirstVideoAndAudioStreamsWhereverTheyStand) {
  json cover = video_stream();
  cover["width"] = 600;
  json out = probe_output();
  // Audio comes first and a narrower video follows, so the width 1920 proves that the first video
  // stream is taken, not the first or the last stream.
  out["streams"] = {audio_stream(), video_stream(), cover};
  const VideoMetadata m = mapped(out);
  EXPECT_EQ(m.width, 1920u);
  EXPECT_TRUE(m.hasAudio);
}

TEST(ProbeMapping, TheFirstPictureLiesAfterTheEarliestStreamByCodecDelays) {
  struct Case {
    const char* video_start;
    const char* file_start;
    double lead;
  };
  // Both start times are written as strings; "N/A" and "" fail to parse, so those cases keep a
  // lead of 0.
  for (const auto& c : {
           Case{"0.021000", "0.000000", 0.021},   // Matroska: the sound's priming moves everything on
           Case{"1.480000", "1.474667", 0.005333},  // MPEG-TS starts late, its sound a little earlier
           Case{"0.000000", "0.000000", 0},
           Case{"0.000000", "0.057000", 0},       // never before the file's own start
           Case{"N/A", "0.000000", 0},
           Case{"0.080000", "", 0},
       }) {
    json out = probe_output();
    out["format"]["start_time"] = c.file_start;
    out["streams"][0]["start_time"] = c.video_start;
    EXPECT_NEAR(mapped(out).videoLeadSeconds, c.lead, 1e-9) << c.video_start << " " << c.file_start;
  }
  // The lead is used only inside the program, so to_json must not emit it.
  EXPECT_FALSE(to_json(mapped(probe_output())).contains("videoLeadSeconds"));
}

struct CreationCase {
  const char* name;
  json tags;
  std::optional<std::int64_t> expected;
};
// With PrintTo, gtest shows the case name when a case fails instead of dumping the struct's bytes.
void PrintTo(const CreationCase& c, std::ostream* os) { *os << c.name; }


class CreationTime : public testing::TestWithParam<CreationCase> {};

TEST_P(CreationTime, IsTheInstantInUtcMilliseconds) {
  json out = probe_output();
  // A null tags value removes the whole tags object, which exercises the branch where no tags
  // exist.
  if (GetParam().tags.is_null()) {
    out["format"].erase("tags");
  } else {
    out["format"]["tags"] = GetParam().tags;
  }
  EXPECT_EQ(mapped(out).creationTimeMs, GetParam().expected) << GetParam().tags.dump();
}

// fraction_cut expects 123 ms from ".1239", and before_1970 expects -1000 because the day count
// goes negative before the epoch.
INSTANTIATE_TEST_SUITE_P(
    Cases, CreationTime,
    testing::Values(CreationCase{"utc", {{"creation_time", "2024-05-01T10:20:30.000000Z"}}, 1714558830000},
                    CreationCase{"offset", {{"creation_time", "2024-05-01T18:20:30+08:00"}}, 1714558830000},
                    CreationCase{"fraction_cut", {{"creation_time", "2024-05-01T10:20:30.1239Z"}}, 1714558830123},
                    CreationCase{"before_1970", {{"creation_time", "1969-12-31T23:59:59Z"}}, -1000},
                    CreationCase{"no_offset", {{"creation_time", "2024-05-01T10:20:30"}}, std::nullopt},
                    CreationCase{"no_such_day", {{"creation_time", "2023-02-29T10:20:30Z"}}, std::nullopt},
                    CreationCase{"not_a_string", {{"creation_time", 1714558830}}, std::nullopt},
                    CreationCase{"no_tags", nullptr, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct RotationCase {
  const char* name;
  json side_data;  // null: no side_data_list
  json rotate_tag;  // null: no tags
  std::int32_t expected;
};
void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }


class Rotation : public testing::TestWithParam<RotationCase> {};

TEST_P(Rotation, DisplayMatrixWinsOverTheRotateTag) {
  json out = probe_output();
  auto& video = out["streams"][0];
  if (!GetParam().side_data.is_null()) video["side_data_list"] = GetParam().side_data;
  // The rotate tag is stored as given, which is how tag_not_a_string puts a JSON number there.
  if (!GetParam().rotate_tag.is_null()) video["tags"] = {{"rotate", GetParam().rotate_tag}};
  EXPECT_EQ(mapped(out).rotation, GetParam().expected);
}

const json kMatrix90 = {{"side_data_type", "Display Matrix"}, {"rotation", -90}};

// first_matrix_only shows that a Display Matrix without a rotation stops the search, so the later
// -90 matrix is ignored and the tag's 270 wins. matrix_180_as_stated shows that -180 is not
// normalized.
INSTANTIATE_TEST_SUITE_P(
    Cases, Rotation,
    testing::Values(
        RotationCase{"matrix_over_tag", json::array({kMatrix90}), "90", -90},
        RotationCase{"matrix_180_as_stated", json::array({{{"side_data_type", "Display Matrix"}, {"rotation", -180}}}),
                     nullptr, -180},
        RotationCase{"first_matrix_only",
                     json::array({{{"side_data_type", "Display Matrix"}}, kMatrix90}), "270", 270},
        RotationCase{"fractional_matrix_ignored",
                     json::array({{{"side_data_type", "Display Matrix"}, {"rotation", 90.5}}}), nullptr, 0},
        RotationCase{"other_side_data_skipped", json::array({{{"side_data_type", "Stereo 3D"}, {"rotation", 45}}, kMatrix90}),
                     nullptr, -90},
        RotationCase{"tag_only", nullptr, "+450", 450},
        RotationCase{"tag_not_a_number", nullptr, "abc", 0},
        RotationCase{"tag_empty", nullptr, "", 0},
        RotationCase{"tag_not_a_string", nullptr, 90, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  std::string output;
  std::string expected_prefix;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }


class ProbeFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ProbeFailure, NamesWhatIsMissing) {
  const auto result = map_probe_output(GetParam().output);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error.starts_with(GetParam().expected_prefix)) << result.error;
}

// not_an_object parses but fails the format lookup because member gives null for an array.
// audio_only gets past format and streams but has no video stream.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeFailure,
    testing::Values(FailureCase{"not_json", "not json", "解析 ffprobe JSON 失败: "},
                    FailureCase{"not_an_object", "[1, 2]", "ffprobe 输出缺 format"},
                    FailureCase{"no_format", R"({"streams": []})", "ffprobe 输出缺 format"},
                    FailureCase{"no_streams", R"({"format": {}})", "ffprobe 输出缺 streams"},
                    FailureCase{"streams_not_a_list", R"({"format": {}, "streams": {}})", "ffprobe 输出缺 streams"},
                    FailureCase{"audio_only", R"({"format": {}, "streams": [{"codec_type": "audio"}]})", "找不到视频流"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseFps, ReadsNumeratorAndDenominator) {
  using Fps = std::pair<std::uint32_t, std::uint32_t>;
  // "4294967296/1" overflows 32 bits, and "-30/1" and " 30/1" are rejected, each giving numerator
  // 0. "+30/+1" shows that a plus sign is accepted.
  const std::vector<std::pair<const char*, Fps>> cases = {
      {"30000/1001", {30000, 1001}}, {"25/1", {25, 1}},   {"0/0", {0, 1}},          {"30/x", {30, 1}},
      {"24", {24, 1}},               {"abc", {0, 1}},     {"+30/+1", {30, 1}},      {"4294967296/1", {0, 1}},
      {"4294967295/2", {4294967295u, 2}}, {"-30/1", {0, 1}}, {"30/0", {0, 1}},      {"", {0, 1}},
      {"30/1/2", {30, 1}},           {" 30/1", {0, 1}}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_fps(text), expected) << text;
}

}  // namespace
}  // namespace kestrova::commands
