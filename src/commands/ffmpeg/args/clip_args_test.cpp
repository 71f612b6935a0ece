/*
 * Checks how clip requests become ffmpeg argument lists, and the small parsers and roundings those
 * lists rest on. The re-encode tests build a ReencodePlan with plan_for and compare whole lists or
 * fixed slices of them, so a change in argument order breaks them as surely as a change in value.
 * The frame-grid and clip-length cases pin the microsecond arithmetic behind the re-encode seek,
 * the filter offsets and the output length. The copy tests cover the transport-stream lead-in and
 * the AAC conversion. The remaining cases cover speed bounds, the atempo chain, decimal text and
 * reading a NormalizeTarget from JSON.
 */
#include "commands/ffmpeg/args/clip_args.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/ffmpeg/args/atempo_chain.h"
#include "text/number_text.h"

namespace kestrova::commands {
namespace {

using testing::ElementsAreArray;
using Args = std::vector<std::string>;

// Fields in declaration order: width, height, fpsNum, fpsDen, ensureAudio. ensureAudio is false,
// so a silent source gets no silent track from this target.
const NormalizeTarget kFullHd{1920, 1080, 30000, 1001, false};

// Leaves source_rate at its default 0/1 (unknown) and video_lead_seconds at 0, so each test sets
// those itself when it needs a frame grid. The plan starts at 62.5 s and spans 8 s.
ReencodePlan plan_for(std::optional<NormalizeTarget> target, std::optional<double> speed, bool source_has_audio) {
  return {"/v/match.mp4", "00:01:02.500", "00:00:08.000", target, speed, source_has_audio};
}

// The plan at 62.5 s is read from 3 s before it; with no known rate its first frame is the plan itself.
TEST(ReencodeArgs, TargetAndSpeedOnASourceWithSound) {
  // Traced: the seek is 62.5 - 3 = 59.5 s. The read is 3 s of lead-in plus the 8 s span plus 1 s
  // more, 12 s; every case here that writes an fps filter reads that extra second. The sound drops
  // the same 3 s with atrim. The output length is 8 s / 2 = 4 s, which is 119.88 frames at
  // 30000/1001, rounded to 120 frames, or 4.004 s.
  const Args expected = {
      "-y", "-ss", "59.500000", "-t", "12.000000", "-i", "/v/match.mp4",
      "-vf",
      "setpts=PTS-3.000000/TB,"
      "scale=1920:1080:force_original_aspect_ratio=decrease:flags=lanczos,pad=1920:1080:(ow-iw)/2:(oh-ih)/2:color=black,"
      "setsar=1,setpts=PTS/2,fps=30000/1001:start_time=0",
      "-c:v", "libx264", "-preset", "fast", "-crf", "20", "-pix_fmt", "yuv420p", "-metadata:s:v:0", "rotate=0",
      "-c:a", "aac", "-ar", "48000", "-ac", "2", "-af", "atrim=start=3.000000,asetpts=PTS-STARTPTS,atempo=2",
      "-map", "0:v:0", "-map", "0:a:0?", "-t", "4.004000"};
  EXPECT_THAT(reencode_clip_args(plan_for(kFullHd, 2.0, true)), ElementsAreArray(expected));
}

// With no rate and no target no fps filter is written. trim=start=0 drops the frames shifted to
// negative times, the read is exactly 3 + 8 = 11 s, and no output -t is added because no
// whole-frame length can be computed.
TEST(ReencodeArgs, WithoutAKnownRateWhatWasReadBeforeThePlanIsDropped) {
  const Args expected = {"-y", "-ss", "59.500000", "-t", "11.000000", "-i", "/v/match.mp4",
                         "-vf", "setpts=PTS-3.000000/TB,trim=start=0",
                         "-c:v", "libx264", "-preset", "fast", "-crf", "20", "-pix_fmt", "yuv420p",
                         "-metadata:s:v:0", "rotate=0", "-c:a", "aac", "-ar", "48000", "-ac", "2",
                         "-af", "atrim=start=3.000000,asetpts=PTS-STARTPTS",
                         "-map", "0:v:0", "-map", "0:a:0?"};
  EXPECT_THAT(reencode_clip_args(plan_for(std::nullopt, std::nullopt, true)), ElementsAreArray(expected));
}

TEST(ReencodeArgs, WithoutTargetTheSourceRateSetsTheWholeFrames) {
  ReencodePlan plan = plan_for(std::nullopt, 4.0, true);
  plan.source_rate = {25, 1};
  const Args args = reencode_clip_args(plan);
  // 62.5 s falls between two frames at 25 fps: the clip starts on the next one, 62.52 s, sound included.
  EXPECT_EQ(Args(args.begin() + 1, args.begin() + 5), (Args{"-ss", "59.520000", "-t", "12.000000"}));
  // Speed 4 with no target: setpts=PTS/4 runs first, then fps at the source's own 25/1.
  EXPECT_EQ(args[8], "setpts=PTS-3.000000/TB,setpts=PTS/4,fps=25/1:start_time=0");
  // 8 s / 4 = 2 s, exactly 50 frames at 25 fps, so no rounding shows.
  EXPECT_EQ(Args(args.end() - 2, args.end()), (Args{"-t", "2.000000"}));
  // Unlike the stream-copy list, the re-encode list never carries -avoid_negative_ts.
  EXPECT_EQ(std::count(args.begin(), args.end(), "-avoid_negative_ts"), 0);
}

TEST(ReencodeArgs, APlanNearTheStartReadsFromTheStart) {
  ReencodePlan plan = plan_for(std::nullopt, std::nullopt, true);
  plan.start_time = "00:00:01.000";
  plan.source_rate = {30, 1};
  plan.video_lead_seconds = 0.021;
  const Args args = reencode_clip_args(plan);
  // 1 s - 3 s clamps the seek to 0. On the 30 fps grid starting at 0.021 s, the first frame at or
  // after 1 s is 0.021 + 30/30 = 1.021 s. The shift is therefore 1.021 s and the read 1.021 + 8 +
  // 1 = 10.021 s.
  EXPECT_EQ(Args(args.begin() + 1, args.begin() + 5), (Args{"-ss", "0.000000", "-t", "10.021000"}));
  EXPECT_EQ(args[8], "setpts=PTS-1.021000/TB,fps=30/1:start_time=0");
}

TEST(ReencodeArgs, TimesWeCannotReadGoToFfmpegAsTheyAre) {
  ReencodePlan plan = plan_for(std::nullopt, std::nullopt, true);
  // The "s" suffix makes duration_micros reject this start, so start and length go to ffmpeg
  // verbatim. No shift, trim or atrim is written, since each of them needs the start in
  // microseconds.
  plan.start_time = "1:02.5s";
  const Args args = reencode_clip_args(plan);
  EXPECT_EQ(Args(args.begin() + 1, args.begin() + 5), (Args{"-ss", "1:02.5s", "-t", "00:00:08.000"}));
  EXPECT_EQ(std::count(args.begin(), args.end(), "-vf"), 0);
  EXPECT_EQ(std::count(args.begin(), args.end(), "-af"), 0);
}

TEST(FrameGrid, TheFirstFrameAtOrAfterThePlan) {
  struct Case {
    std::int64_t start;
    FrameRate rate;
    double lead;
    std::int64_t expected;
  };
  // Worked: at 25 fps with a 46 ms lead the grid is 0.046 + k * 0.04 s, and (3.6 - 0.046) / 0.04 =
  // 88.85 rounds up to 89, giving 3.606 s. At 30 fps a frame lasts 33'333 us, so 1% is about 333
  // us. Being 300 us past frame 108 stays on it; being 1'000 us past moves on to 3'633'333.
  for (const auto& c : {
           Case{3'600'000, {25, 1}, 0, 3'600'000},           // on a frame
           Case{1'300'000, {25, 1}, 0, 1'320'000},           // between two frames: the next
           Case{3'600'000, {25, 1}, 0.021, 3'621'000},       // pictures 21 ms into the file
           Case{3'600'000, {25, 1}, 0.046, 3'606'000},
           Case{3'603'600, {30000, 1001}, 0, 3'603'600},     // frame 108, not a whole millisecond
           Case{3'603'000, {30000, 1001}, 0, 3'603'600},
           Case{3'600'300, {30, 1}, 0, 3'600'000},           // within 1% of a frame after one: that frame
           Case{3'601'000, {30, 1}, 0, 3'633'333},           // further after it: the next
           Case{200'000, {25, 1}, 0.5, 500'000},             // before the first picture: the first picture
           Case{3'600'000, {0, 1}, 0.021, 3'600'000},        // rate unknown: the plan
       }) {
    EXPECT_EQ(first_frame_micros(c.start, c.rate, c.lead), c.expected) << c.start << " at " << c.rate.num << "/" << c.rate.den;
  }
}

TEST(FrameGrid, TheRateAFileIsWrittenAt) {
  const auto rate = [](FrameRate stored, FrameRate average) {
    const FrameRate r = written_frame_rate(stored, average);
    return std::make_pair(r.num, r.den);
  };
  // 90000/1 is a time base far above a 29.97 average, so the average wins. 240/1 that matches its
  // average is kept as real slow motion. An unknown stored rate falls back to the average.
  EXPECT_EQ(rate({30, 1}, {2718, 100}), std::make_pair(30u, 1u));         // variable rate stored at 30 fps
  EXPECT_EQ(rate({30000, 1001}, {30000, 1001}), std::make_pair(30000u, 1001u));
  EXPECT_EQ(rate({90000, 1}, {2997, 100}), std::make_pair(2997u, 100u));  // a time base, not a rate
  EXPECT_EQ(rate({240, 1}, {240, 1}), std::make_pair(240u, 1u));         // slow motion stays
  EXPECT_EQ(rate({0, 1}, {25, 1}), std::make_pair(25u, 1u));
  EXPECT_EQ(rate({0, 1}, {0, 1}).first, 0u);
}

TEST(ClipLength, DurationTexts) {
  EXPECT_EQ(duration_micros("00:01:02.500"), 62'500'000);
  EXPECT_EQ(duration_micros("01:00:00.001"), 3'600'001'000);
  EXPECT_EQ(duration_micros("02:03"), 123'000'000);
  // Fraction digits beyond six are cut, not rounded: 7.1234567 gives 7'123'456 us.
  EXPECT_EQ(duration_micros("7.1234567"), 7'123'456);
  EXPECT_EQ(duration_micros("100"), 100'000'000);
  // Signs, exponents, padding, a bare trailing dot and more than three colon parts are all
  // refused. parse_decimal below accepts 1e3, so the two parsers differ on exponents.
  for (const char* bad : {"", "1:2:3:4", "-1", "1e3", "00:01:02.", "00:xx:02", " 5", "1.2.3"}) {
    EXPECT_EQ(duration_micros(bad), std::nullopt) << bad;
  }
}

TEST(ClipLength, WholeFramesOfTheOutputRoundedDown) {
  struct Case {
    const char* duration;
    std::optional<double> speed;
    FrameRate rate;
    std::optional<std::string> expected;
  };
  // Frames are rounded to the nearest whole (46.11 to 46, 239.76 to 240) with at least one frame,
  // and the seconds are then cut at six decimals: 92 / 30 = 3.0666... gives 3.066666, not
  // 3.066667.
  for (const auto& c : {
           Case{"00:00:01.537", std::nullopt, {30, 1}, "1.533333"},     // 46.11 frames -> 46
           Case{"00:00:01.537", 0.5, {30, 1}, "3.066666"},              // 92.22 -> 92
           Case{"00:00:01.537", 2.0, {30, 1}, "0.766666"},              // 23.06 -> 23
           Case{"00:00:08.000", std::nullopt, {30000, 1001}, "8.008000"},  // 239.76 -> 240
           Case{"00:00:00.010", std::nullopt, {25, 1}, "0.040000"},     // never less than one frame
           Case{"00:00:08.000", std::nullopt, {0, 1}, std::nullopt},    // rate unknown
           Case{"8s", std::nullopt, {25, 1}, std::nullopt},             // not a length we read
       }) {
    EXPECT_EQ(output_length_text(c.duration, c.speed, c.rate), c.expected) << c.duration;
  }
}

TEST(ReencodeArgs, SilentTrackForATargetThatNeedsSound) {
  NormalizeTarget target = kFullHd;
  target.ensureAudio = true;
  const Args args = reencode_clip_args(plan_for(target, 0.5, false));
  const Args expected_head = {"-y", "-ss", "59.500000", "-t", "12.000000", "-i", "/v/match.mp4",
                              "-f", "lavfi", "-i", "anullsrc=channel_layout=stereo:sample_rate=48000", "-vf"};
  ASSERT_GT(args.size(), expected_head.size());
  EXPECT_EQ(Args(args.begin(), args.begin() + expected_head.size()), expected_head);
  // ensureAudio on a silent source adds anullsrc as input 1. map 1:a:0 with -shortest ends the
  // endless silence together with the picture. -af holds only atempo because generated sound has
  // no lead-in to trim. 8 s / 0.5 = 16 s is 479.52 frames, so 480 frames, or 16.016 s.
  const Args expected_tail = {"-c:a", "aac", "-ar", "48000", "-ac", "2", "-af", "atempo=0.5",
                              "-map", "0:v:0", "-map", "1:a:0", "-shortest", "-t", "16.016000"};
  EXPECT_EQ(Args(args.end() - expected_tail.size(), args.end()), expected_tail);
}

TEST(ReencodeArgs, SoundOnlyWhereTheSourceOrTheTargetAsksForIt) {
  NormalizeTarget wants_sound = kFullHd;
  wants_sound.ensureAudio = true;
  const auto tail = [](const Args& a) { return Args(a.end() - 5, a.end()); };
  // ensureAudio false on a silent source: no sound at all.
  const Args silent = reencode_clip_args(plan_for(kFullHd, 2.0, false));
  // A silent source whose target wants no sound ends with -an and carries no audio codec or
  // filter.
  EXPECT_EQ(tail(silent), (Args{"-map", "0:v:0", "-an", "-t", "4.004000"}));
  EXPECT_EQ(std::count(silent.begin(), silent.end(), "-c:a"), 0);
  EXPECT_EQ(std::count(silent.begin(), silent.end(), "-af"), 0);
  // ensureAudio true on a source with sound: its own track, no second input.
  const Args own = reencode_clip_args(plan_for(wants_sound, std::nullopt, true));
  EXPECT_EQ(std::count(own.begin(), own.end(), "lavfi"), 0);
  // 8.008 s: 8 s at 30000/1001 is 239.76 frames, rounded to 240.
  EXPECT_EQ(Args(own.end() - 6, own.end()), (Args{"-map", "0:v:0", "-map", "0:a:0?", "-t", "8.008000"}));
}

TEST(ReencodeArgs, PathsThatLookLikeProtocolsOrOptionsStayFiles) {
  ReencodePlan plan = plan_for(std::nullopt, std::nullopt, false);
  // Relative paths gain a ./ prefix, so ffmpeg opens them as files instead of using the concat
  // protocol or reading an option. Absolute paths such as /v/match.mp4 stay unchanged.
  plan.video_path = "concat:a.mp4|b.mp4";
  const Args args = reencode_clip_args(plan);
  EXPECT_EQ(args[6], "./concat:a.mp4|b.mp4");
  EXPECT_EQ(copy_clip_args("-version", "0", "1")[4], "./-version");
}

TEST(CopyArgs, AreTheStreamCopyList) {
  EXPECT_THAT(copy_clip_args("/v/a b's.mp4", "00:00:01.000", "00:00:02.000"),
              ElementsAreArray(Args{"-y", "-ss", "00:00:01.000", "-i", "/v/a b's.mp4", "-t", "00:00:02.000", "-c",
                                    "copy", "-avoid_negative_ts", "make_zero"}));
  // cam.MTS is a transport stream: the seek is 3.6 - 3 = 0.6 s and the length 12 + 3 = 15 s.
  EXPECT_THAT(copy_clip_args("/v/cam.MTS", "00:00:03.600", "00:00:12.000"),
              ElementsAreArray(Args{"-y", "-ss", "0.600000", "-i", "/v/cam.MTS", "-t", "15.000000", "-c", "copy",
                                    "-avoid_negative_ts", "make_zero"}));
}

TEST(CopyArgs, OnlyTransportStreamsStartBeforeThePlan) {
  struct Case {
    const char* path;
    const char* start;
    const char* expected_start;
    const char* expected_length;
  };
  // The extension check ignores case and looks only at the last path component, so /v/ts and
  // /v.ts/a are plain copies. A start under 3 s clamps to 0, and the length grows only by the time
  // actually moved back: a 1 s start gives 0 and 13 s.
  for (const auto& c : {
           Case{"/v/a.mp4", "00:00:03.600", "00:00:03.600", "00:00:12.000"},
           Case{"/v/a.mkv", "00:00:03.600", "00:00:03.600", "00:00:12.000"},
           Case{"/v/a.ts", "00:00:03.600", "0.600000", "15.000000"},
           Case{"/v/a.m2ts", "00:10:00.000", "597.000000", "15.000000"},
           Case{"/v/A.M2T", "00:00:01.000", "0.000000", "13.000000"},  // never before the file's start
           Case{"/v/a.ts", "3.6s", "3.6s", "00:00:12.000"},            // a time we cannot read goes as it is
           Case{"/v/ts", "00:00:03.600", "00:00:03.600", "00:00:12.000"},
           Case{"/v.ts/a", "00:00:03.600", "00:00:03.600", "00:00:12.000"},
       }) {
    const CopySpan span = copy_span(c.path, c.start, "00:00:12.000");
    EXPECT_EQ(std::make_pair(span.start, span.length), std::make_pair(std::string(c.expected_start), std::string(c.expected_length)))
        << c.path << " " << c.start;
  }
}

TEST(PlaybackSpeed, BoundsAndTheUnitBand) {
  EXPECT_EQ(invalid_speed_text(std::nullopt), std::nullopt);
  EXPECT_EQ(invalid_speed_text(0.05), std::nullopt);
  EXPECT_EQ(invalid_speed_text(20.0), std::nullopt);
  // Both bounds are inclusive. The rejected value is printed as its shortest decimal (25, not
  // 25.0), and infinity as inf.
  EXPECT_EQ(invalid_speed_text(0.04), "无效的 playback_speed: 0.04");
  EXPECT_EQ(invalid_speed_text(25.0), "无效的 playback_speed: 25");
  EXPECT_EQ(invalid_speed_text(0.0), "无效的 playback_speed: 0");
  EXPECT_EQ(invalid_speed_text(-1.0), "无效的 playback_speed: -1");
  EXPECT_EQ(invalid_speed_text(std::numeric_limits<double>::infinity()), "无效的 playback_speed: inf");

  EXPECT_EQ(effective_speed(std::nullopt), std::nullopt);
  EXPECT_EQ(effective_speed(1.0), std::nullopt);
  // Any speed within 0.000001 of 1 counts as no change; 1.00001 lies outside that band and is
  // kept.
  EXPECT_EQ(effective_speed(1.0000005), std::nullopt);
  EXPECT_EQ(effective_speed(0.9999995), std::nullopt);
  EXPECT_EQ(effective_speed(1.00001), 1.00001);
  EXPECT_EQ(effective_speed(0.05), 0.05);
}

TEST(CopyMode, OnlyWhenNothingAsksForAReencode) {
  const auto copies = [](std::optional<double> speed, bool target, std::optional<bool> force) {
    // copy_mode receives the effective speed, so 1.0000005 still copies. A forced re-encode, a
    // real speed change or a target each prevent the copy.
    return copy_mode(effective_speed(speed), target, force);
  };
  EXPECT_TRUE(copies(std::nullopt, false, std::nullopt));
  EXPECT_TRUE(copies(1.0, false, false));
  EXPECT_TRUE(copies(1.0000005, false, false));
  EXPECT_FALSE(copies(std::nullopt, false, true));
  EXPECT_FALSE(copies(2.0, false, std::nullopt));
  EXPECT_FALSE(copies(0.05, false, false));
  EXPECT_FALSE(copies(std::nullopt, true, false));
}

TEST(AtempoChain, SplitsIntoFactorsTheFilterAccepts) {
  // Speeds above 2 split into factors of 2 and a remainder, and speeds below 0.5 into factors of
  // 0.5 and a remainder: 0.3 = 0.5 * 0.6 and 20 = 2^4 * 1.25. A speed of 1 within the band, zero
  // and negatives all give an empty chain.
  const std::vector<std::pair<double, std::string>> cases = {
      {1.0, ""},
      {1.0000005, ""},
      {1.5, "atempo=1.5"},
      {2.0, "atempo=2"},
      {3.0, "atempo=2,atempo=1.5"},
      {4.0, "atempo=2,atempo=2"},
      {5.0, "atempo=2,atempo=2,atempo=1.25"},
      {20.0, "atempo=2,atempo=2,atempo=2,atempo=2,atempo=1.25"},
      {0.75, "atempo=0.75"},
      {0.5, "atempo=0.5"},
      {0.25, "atempo=0.5,atempo=0.5"},
      {0.3, "atempo=0.5,atempo=0.6"},
      {0.05, "atempo=0.5,atempo=0.5,atempo=0.5,atempo=0.5,atempo=0.8"},
      {0.0, ""},
      {-2.0, ""},
  };
  for (const auto& [speed, chain] : cases) EXPECT_EQ(build_atempo_chain(speed), chain) << speed;
}

TEST(NumberText, ShortestDecimalWithoutExponent) {
  // Each value becomes the shortest text that reads back as the same double, never in exponent
  // form, even for 1e-7 and 1e21.
  const std::vector<std::pair<double, std::string>> cases = {
      {2.0, "2"}, {0.5, "0.5"}, {1.25, "1.25"}, {1.0 / 3.0, "0.3333333333333333"}, {1e-7, "0.0000001"},
      {1e21, "1000000000000000000000"}, {-1.0, "-1"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(decimal_text(value), text);
}

TEST(NumberText, ParsesWholeDecimalTexts) {
  EXPECT_EQ(parse_decimal("12.345678"), 12.345678);
  EXPECT_EQ(parse_decimal("+1.5"), 1.5);
  EXPECT_EQ(parse_decimal("-2"), -2.0);
  EXPECT_EQ(parse_decimal("1e3"), 1000.0);
  EXPECT_EQ(parse_decimal(".5"), 0.5);
  // The whole text must be a number: surrounding spaces, unit suffixes, doubled signs and hex are
  // all refused.
  for (const char* bad : {"", "N/A", " 1", "1 ", "1.5s", "+-1", "++1", "0x10"}) EXPECT_EQ(parse_decimal(bad), std::nullopt) << bad;
}

struct TargetCase {
  const char* name;
  nlohmann::json value;
  std::string error;  // empty: accepted
};
// Makes gtest print only the case name for a failing parameter instead of the struct's raw bytes.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }


class TargetReading : public testing::TestWithParam<TargetCase> {};

TEST_P(TargetReading, AcceptsTheObjectAndArrayFormsOnly) {
  const auto read = read_normalize_target(GetParam().value);
  // Every accepted case decodes to the same 1280x720 target at 30000/1001 with ensureAudio set, so
  // one expectation covers both forms.
  if (GetParam().error.empty()) {
    ASSERT_TRUE(std::holds_alternative<NormalizeTarget>(read)) << std::get<std::string>(read);
    const auto& t = std::get<NormalizeTarget>(read);
    EXPECT_EQ(std::tie(t.width, t.height, t.fpsNum, t.fpsDen, t.ensureAudio),
              std::make_tuple(1280u, 720u, 30000u, 1001u, true));
  } else {
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read), GetParam().error);
  }
}

using nlohmann::json;
// The object form ignores unknown keys such as extra but needs every named field. The array form
// needs exactly five elements in field order. Numbers must be integers within u32, and ensureAudio
// must be a true boolean rather than 1. The final lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, TargetReading,
    testing::Values(
        TargetCase{"object", {{"width", 1280}, {"height", 720}, {"fpsNum", 30000}, {"fpsDen", 1001}, {"ensureAudio", true}, {"extra", 1}}, ""},
        TargetCase{"array", json::array({1280, 720, 30000, 1001, true}), ""},
        TargetCase{"missing_key", {{"width", 1280}, {"height", 720}, {"fpsNum", 30000}, {"ensureAudio", true}}, "missing field `fpsDen`"},
        TargetCase{"short_array", json::array({1280, 720, 30000, 1001}), "invalid length 4, expected struct NormalizeTarget with 5 elements"},
        TargetCase{"negative", json::array({-1, 720, 30000, 1001, true}), "invalid value: integer `-1`, expected u32"},
        TargetCase{"too_large", json::array({4294967296u, 720, 30000, 1001, true}), "invalid value: integer `4294967296`, expected u32"},
        TargetCase{"fraction", json::array({1280.5, 720, 30000, 1001, true}), "invalid type: floating point `1280.5`, expected u32"},
        TargetCase{"audio_not_boolean", json::array({1280, 720, 30000, 1001, 1}), "invalid type: integer `1`, expected a boolean"},
        TargetCase{"text", "1280x720", "invalid type: string \"1280x720\", expected struct NormalizeTarget"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CopyArgs, SoundMp4CannotCarryIsConvertedWhileThePictureIsCopied) {
  // PCM, FLAC, Vorbis and an empty codec name all count as unfit for MP4.
  for (const char* held : {"aac", "mp3", "ac3", "eac3", "alac", "opus"}) EXPECT_TRUE(mp4_holds_audio(held)) << held;
  for (const char* not_held : {"pcm_s16le", "pcm_s24le", "pcm_mulaw", "flac", "vorbis", ""}) {
    EXPECT_FALSE(mp4_holds_audio(not_held)) << not_held;
  }
  const Args copied = {"-y", "-ss", "00:00:03.600", "-i", "/v/cam.mov", "-t", "00:00:12.000", "-c", "copy",
                       "-avoid_negative_ts", "make_zero"};
  EXPECT_THAT(copy_clip_args("/v/cam.mov", "00:00:03.600", "00:00:12.000"), ElementsAreArray(copied));
  // convert_audio replaces -c copy with a copied picture plus AAC at 48 kHz stereo. The .mov start
  // is not moved because the file is not a transport stream.
  const Args converted = {"-y", "-ss", "00:00:03.600", "-i", "/v/cam.mov", "-t", "00:00:12.000", "-c:v", "copy",
                          "-c:a", "aac", "-ar", "48000", "-ac", "2", "-avoid_negative_ts", "make_zero"};
  EXPECT_THAT(copy_clip_args("/v/cam.mov", "00:00:03.600", "00:00:12.000", true), ElementsAreArray(converted));
}

}  // namespace
}  // namespace kestrova::commands
