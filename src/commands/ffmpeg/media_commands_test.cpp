// The media commands against the system's real ffmpeg and ffprobe, on tiny
// sources made with lavfi at test time.
#include <gtest/gtest.h>

#include <fstream>

#include "commands/ffmpeg/ffmpeg_commands.h"
#include "commands/ffmpeg/testing/command_harness.h"
#include "commands/ffmpeg/testing/media_fixtures.h"
#include "commands/ffmpeg/probe/video_metadata.h"

namespace kestrova::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class MediaCommands : public testing::Test {
 protected:
  Reply call(CommandHandler handler, std::string_view name, json args) {
    return harness.call(handler, name, std::move(args));
  }
  Reply clip_v2(const fs::path& source, const fs::path& out, const char* start, const char* length, json extra) {
    json args = {{"videoPath", source.string()}, {"outputPath", out.string()}, {"startTime", start}, {"duration", length}};
    args.update(extra);
    return call(ffmpeg_clip_v2, "ffmpeg_clip_v2", args);
  }
  /// The output as the page would see it: probed through the same mapping.
  VideoMetadata metadata_of(const fs::path& file) {
    auto mapped = map_probe_output(probe_json(file).dump());
    EXPECT_TRUE(mapped) << mapped.error;
    return mapped.value.value_or(VideoMetadata{});
  }

  TempDir tmp;
  CommandHarness harness;
};

TEST_F(MediaCommands, CheckFfmpegAnswersTheVersionLine) {
  const Reply r = call(check_ffmpeg, "check_ffmpeg", json::object());
  ASSERT_TRUE(r.ok) << r.error;
  const auto line = r.value.get<std::string>();
  EXPECT_TRUE(line.starts_with("ffmpeg version ")) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

TEST_F(MediaCommands, ProbeDescribesARealFile) {
  const auto source = make_test_video(tmp / "ntsc.mp4", "160x120", "30000/1001", 1, true);
  const Reply r = call(ffmpeg_probe, "ffmpeg_probe", {{"videoPath", source.string()}});
  ASSERT_TRUE(r.ok) << r.error;
  const json& m = r.value;
  EXPECT_EQ(m["width"], 160);
  EXPECT_EQ(m["height"], 120);
  EXPECT_EQ(m["rFpsNum"], 30000);
  EXPECT_EQ(m["rFpsDen"], 1001);
  EXPECT_EQ(m["vCodec"], "h264");
  EXPECT_EQ(m["hasAudio"], true);
  EXPECT_EQ(m["aSampleRate"], 44100);
  EXPECT_NEAR(m["durationMs"].get<double>(), 1000, 100);

  const Reply d = call(get_video_duration, "get_video_duration", {{"videoPath", source.string()}});
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_DOUBLE_EQ(d.value.get<double>(), m["durationMs"].get<double>());
}

TEST_F(MediaCommands, ProbeFailuresNameTheirCause) {
  const auto missing = (tmp / "missing.mp4").string();
  const auto audio = make_audio_only(tmp / "tone.m4a").string();
  const auto text = (tmp / "notes.mp4").string();
  std::ofstream(text) << "not a video\n";
  // A raw H.264 stream has no container duration: ffprobe prints N/A.
  const auto raw = (tmp / "raw.h264").string();
  ASSERT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1", "-c:v", "libx264", "-f", "h264", raw}));

  const auto probe = [&](const std::string& p) { return call(ffmpeg_probe, "ffmpeg_probe", {{"videoPath", p}}).error; };
  const auto duration = [&](const std::string& p) {
    return call(get_video_duration, "get_video_duration", {{"videoPath", p}}).error;
  };
  EXPECT_EQ(probe(missing), "视频文件不存在: " + missing);
  EXPECT_EQ(probe(audio), "找不到视频流");
  EXPECT_TRUE(probe(text).starts_with("ffprobe 错误: ")) << probe(text);
  EXPECT_EQ(duration(missing), "视频文件不存在: " + missing);
  EXPECT_TRUE(duration(text).starts_with("ffprobe 错误: "));
  EXPECT_EQ(duration(raw), "无法解析视频时长: 'N/A'");
}

TEST_F(MediaCommands, TargetOnASilentSourceGivesTheTargetFormatWithSound) {
  const auto source = make_test_video(tmp / "silent.mp4", "160x120", "25", 2, false);
  const auto out = tmp / "clip.mp4";
  const json target = {{"width", 320}, {"height", 180}, {"fpsNum", 30000}, {"fpsDen", 1001}, {"ensureAudio", true}};
  const Reply r = clip_v2(source, out, "00:00:00.500", "00:00:01.000", {{"target", target}, {"forceReencode", true}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, out.string());
  const VideoMetadata m = metadata_of(out);
  EXPECT_EQ(std::tie(m.width, m.height), std::make_tuple(320u, 180u));
  EXPECT_EQ(std::tie(m.rFpsNum, m.rFpsDen), std::make_tuple(30000u, 1001u));
  EXPECT_EQ(std::tie(m.avgFpsNum, m.avgFpsDen), std::make_tuple(30000u, 1001u));
  EXPECT_EQ(m.sar, "1:1");
  ASSERT_TRUE(m.hasAudio);
  EXPECT_EQ(m.aSampleRate, 48000u);
  EXPECT_EQ(m.aChannels, 2u);
  EXPECT_NEAR(m.durationMs, 1000, 80);
}

TEST_F(MediaCommands, AtDoubleSpeedTheClipLastsHalfAndShowsThePlannedSpan) {
  // The ramp's brightness is 50 per second: the planned 0.5 s .. 2.5 s of
  // footage runs from about 25 to about 125.
  const auto source = make_ramp_video(tmp / "ramp.mp4");
  const auto out = tmp / "fast.mp4";
  const Reply r = clip_v2(source, out, "00:00:00.500", "00:00:02.000", {{"playbackSpeed", 2}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_NEAR(duration_of(first_stream(probe_json(out), "video")), 1.0, 0.12);
  const auto brightness = frame_brightness(out);
  ASSERT_FALSE(brightness.empty());
  EXPECT_NEAR(brightness.front(), 25, 6);
  EXPECT_NEAR(brightness.back(), 125, 8);
}

class RotatedSource : public MediaCommands, public testing::WithParamInterface<int> {};

TEST_P(RotatedSource, ComesOutUprightWithoutARotationTag) {
  const auto source = make_rotated_video(tmp / "rotated.mp4", GetParam());
  const std::int32_t shown_ccw = metadata_of(source).rotation;  // the display matrix, counter-clockwise
  ASSERT_NE(shown_ccw % 360, 0) << "the fixture must carry a rotation";
  const auto out = tmp / "upright.mp4";
  const Reply r = clip_v2(source, out, "00:00:00.000", "00:00:00.500", {{"forceReencode", true}});
  ASSERT_TRUE(r.ok) << r.error;

  const VideoMetadata m = metadata_of(out);
  EXPECT_EQ(m.rotation, 0);
  const bool quarter_turn = ((shown_ccw % 180) + 180) % 180 == 90;
  EXPECT_EQ(std::tie(m.width, m.height), quarter_turn ? std::make_tuple(120u, 160u) : std::make_tuple(160u, 120u));

  // The source stores red in its top-left quarter; shown turned counter-
  // clockwise by a quarter it lands bottom-left, by a half bottom-right, by
  // three quarters top-right. The output must store it where it is shown.
  const int turns = (((shown_ccw / 90) % 4) + 4) % 4;
  const int expected_corner[] = {0, 2, 3, 1};  // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
  const std::string px = first_frame_rgb(out, 4, 4);
  ASSERT_EQ(px.size(), 48u);
  const int corner_offsets[] = {0, 3, 12, 15};
  for (int corner = 0; corner < 4; ++corner) {
    const auto red = static_cast<unsigned char>(px[corner_offsets[corner] * 3]);
    const auto blue = static_cast<unsigned char>(px[corner_offsets[corner] * 3 + 2]);
    const bool is_red = red > 150 && blue < 100;
    EXPECT_EQ(is_red, corner == expected_corner[turns]) << "corner " << corner << " rgb " << int(red) << "," << int(blue);
  }
}

INSTANTIATE_TEST_SUITE_P(Tags, RotatedSource, testing::Values(90, 180, 270));

TEST_F(MediaCommands, CopyClipsAndWhatStopsAClipBeforeFfmpeg) {
  const auto source = make_test_video(tmp / "src.mp4", "160x120", "25", 2, true);
  const auto out = tmp / "copy.mp4";
  const json args = {{"videoPath", source.string()}, {"outputPath", out.string()}, {"startTime", "00:00:00.000"},
                     {"duration", "00:00:01.000"}};
  const Reply copied = call(ffmpeg_clip, "ffmpeg_clip", args);
  ASSERT_TRUE(copied.ok) << copied.error;
  EXPECT_GT(fs::file_size(out), 0u);

  json missing = args;
  missing["videoPath"] = (tmp / "gone.mp4").string();
  EXPECT_TRUE(call(ffmpeg_clip, "ffmpeg_clip", missing).error.starts_with("FFmpeg 剪辑失败: "));
  EXPECT_EQ(call(ffmpeg_clip_v2, "ffmpeg_clip_v2", missing).error, "视频文件不存在: " + (tmp / "gone.mp4").string());
  EXPECT_EQ(clip_v2(source, out, "0", "1", {{"playbackSpeed", 25}}).error, "无效的 playback_speed: 25");
  EXPECT_EQ(clip_v2(source, out, "0", "1", {{"target", {{"width", 1}, {"height", 1}, {"fpsNum", 1}, {"ensureAudio", true}}}}).error,
            "invalid args `target` for command `ffmpeg_clip_v2`: missing field `fpsDen`");
  // A target of null is no target: stream copy at normal speed.
  EXPECT_TRUE(clip_v2(source, out, "0", "1", {{"target", nullptr}, {"playbackSpeed", 1.0000005}}).ok);
}

TEST_F(MediaCommands, MergeJoinsClipsEndToEnd) {
  const auto a = make_test_video(tmp / "it's a.mp4", "160x120", "25", 1, true);
  const auto b = make_test_video(tmp / "b.mp4", "160x120", "25", 2, true);
  const auto out = tmp / "joined.mp4";
  const Reply r = call(ffmpeg_merge, "ffmpeg_merge", {{"clipPaths", {a.string(), b.string()}}, {"outputPath", out.string()}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, out.string());
  const double sum = duration_of(probe_json(a)["format"]) + duration_of(probe_json(b)["format"]);
  EXPECT_NEAR(duration_of(probe_json(out)["format"]), sum, 0.1);
  EXPECT_FALSE(fs::exists(tmp / "_concat_list.txt"));
}

TEST_F(MediaCommands, MergeFailuresLeaveNoList) {
  const auto a = make_test_video(tmp / "a.mp4", "160x120", "25", 1, true);
  const auto merge = [&](json clips, const fs::path& out) {
    return call(ffmpeg_merge, "ffmpeg_merge", {{"clipPaths", std::move(clips)}, {"outputPath", out.string()}}).error;
  };
  EXPECT_EQ(merge(json::array(), tmp / "o.mp4"), "没有可合并的片段");
  EXPECT_EQ(merge({a.string()}, "/"), "无法获取输出目录");
  EXPECT_EQ(merge({a.string(), a.string() + "\nfile '/etc/passwd'"}, tmp / "o.mp4"), "片段路径含有换行符或空字符，无法合并");
  EXPECT_EQ(merge({a.string()}, tmp / "no-folder" / "o.mp4"), "写入 concat list 失败: No such file or directory");
  // A missing clip, first or later, fails the merge: ffmpeg alone would skip a
  // later one and report a shorter compilation as done.
  const auto gone = (tmp / "gone.mp4").string();
  EXPECT_EQ(merge({gone, a.string()}, tmp / "o.mp4"), "片段文件不存在: " + gone);
  EXPECT_EQ(merge({a.string(), gone}, tmp / "o.mp4"), "片段文件不存在: " + gone);
  EXPECT_EQ(merge({a.string(), tmp.path().string()}, tmp / "o.mp4"), "片段文件不存在: " + tmp.path().string());
  EXPECT_FALSE(fs::exists(tmp / "o.mp4"));
  EXPECT_FALSE(fs::exists(tmp / "_concat_list.txt"));
}

// Cameras write MOV with PCM sound, which MP4 cannot carry: the copy keeps the
// picture's own bytes and turns only the sound into the AAC re-encodes use.
TEST_F(MediaCommands, CopyOfAPcmCameraFileKeepsThePictureAndConvertsTheSound) {
  const auto source = tmp / "camera.mov";
  ASSERT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=48000:duration=3", "-c:v", "libx264", "-preset", "ultrafast",
                          "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", source.string()}));
  const auto out = tmp / "clip_001.mp4";
  const json args = {{"videoPath", source.string()}, {"outputPath", out.string()}, {"startTime", "00:00:01.000"},
                     {"duration", "00:00:01.000"}};
  for (const auto& [handler, name] : {std::pair<CommandHandler, std::string_view>{ffmpeg_clip, "ffmpeg_clip"},
                                      std::pair<CommandHandler, std::string_view>{ffmpeg_clip_v2, "ffmpeg_clip_v2"}}) {
    fs::remove(out);
    const Reply r = call(handler, name, args);
    ASSERT_TRUE(r.ok) << name << ": " << r.error;
    const auto clip = metadata_of(out);
    EXPECT_EQ(clip.vCodec, "h264") << name;
    EXPECT_EQ(clip.aCodec, "aac") << name;
    EXPECT_EQ(clip.aSampleRate, 48000u) << name;
    EXPECT_EQ(clip.aChannels, 2u) << name;
  }
  // Only the clip itself is left in the folder: no staging file.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 2);
}

// ffmpeg creates its output before it finds out it cannot write it; the user
// must never find that empty file, nor a cut-off one, under the real name.
TEST_F(MediaCommands, AFailedCutOrMergeLeavesNoFileBehind) {
  // FFV1 picture in a Matroska file: MP4 has no tag for it, so both the copy
  // and a merge into MP4 fail after ffmpeg opened the output.
  const auto source = tmp / "ffv1.mkv";
  ASSERT_TRUE(run_ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1", "-c:v", "ffv1", source.string()}));
  const auto clip = tmp / "clip_001.mp4";
  const Reply copied = call(ffmpeg_clip, "ffmpeg_clip",
                            {{"videoPath", source.string()}, {"outputPath", clip.string()}, {"startTime", "0"}, {"duration", "1"}});
  EXPECT_TRUE(copied.error.starts_with("FFmpeg 剪辑失败: ")) << copied.error;
  const auto merged = tmp / "合集.mp4";
  const Reply joined = call(ffmpeg_merge, "ffmpeg_merge", {{"clipPaths", {source.string()}}, {"outputPath", merged.string()}});
  EXPECT_TRUE(joined.error.starts_with("FFmpeg 合并失败: ")) << joined.error;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(tmp.path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"ffv1.mkv"});

  // A failure replaces nothing: a compilation already there stays whole.
  std::ofstream(merged) << "earlier compilation";
  EXPECT_FALSE(call(ffmpeg_merge, "ffmpeg_merge", {{"clipPaths", {source.string()}}, {"outputPath", merged.string()}}).ok);
  EXPECT_EQ(fs::file_size(merged), std::string("earlier compilation").size());
}

}  // namespace
}  // namespace kestrova::commands
