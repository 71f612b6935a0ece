/*
 * Converts ffprobe's JSON into a VideoMetadata record and turns the record into the page's JSON.
 * Every lookup goes through member, which yields null for a missing key or a non-object. The typed
 * readers built on it give nothing on a wrong type, so map_probe_output falls back to a default
 * field by field. Only unparsable JSON, a missing format or streams array, or no video stream end
 * the mapping with an error.
 */
#include "commands/ffmpeg/probe/video_metadata.h"

#include <cmath>
#include <limits>

#include "text/number_text.h"
#include "commands/ffmpeg/probe/rfc3339_time.h"

namespace kestrova::commands {
namespace {

using nlohmann::json;

const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text_member(const json& object, std::string_view key) {
  const json* v = member(object, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

/// Only a non-negative integer counts, cut to its low 32 bits.
std::optional<std::uint32_t> low32_member(const json& object, std::string_view key) {
  const json* v = member(object, key);
  if (!v || !v->is_number_integer()) return std::nullopt;
  // A negative signed integer is refused; a larger value keeps only its low 32 bits in the cast,
  // so 4294967297 gives 1.
  if (!v->is_number_unsigned() && v->get<std::int64_t>() < 0) return std::nullopt;
  return static_cast<std::uint32_t>(v->get<std::uint64_t>());
}

/// An integer within the signed 64-bit range; fractions do not count.
std::optional<std::int64_t> i64_member(const json& object, std::string_view key) {
  const json* v = member(object, key);
  if (!v) return std::nullopt;
  // Unsigned values are tested first so that values above INT64_MAX give nothing instead of
  // wrapping. Floats fail is_number_integer, so 90.5 is ignored.
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (v->is_number_integer()) return v->get<std::int64_t>();
  return std::nullopt;
}

const json* first_stream_of(const json& streams, std::string_view type) {
  for (const auto& stream : streams) {
    const json* t = member(stream, "codec_type");
    if (t && t->is_string() && t->get_ref<const std::string&>() == type) return &stream;
  }
  return nullptr;
}

/// The display matrix wins over the legacy "rotate" tag; only the first
/// display matrix is looked at.
std::int32_t rotation_of(const json& video) {
  if (const json* side = member(video, "side_data_list"); side && side->is_array()) {
    for (const auto& entry : *side) {
      const json* type = member(entry, "side_data_type");
      // Other side-data types are skipped, but the first Display Matrix ends the search: if it has
      // no integer rotation, the loop breaks and the rotate tag is read instead.
      if (!type || !type->is_string() || type->get_ref<const std::string&>() != "Display Matrix") continue;
      if (auto r = i64_member(entry, "rotation")) return static_cast<std::int32_t>(*r);
      break;
    }
  }
  if (const json* tags = member(video, "tags")) {
    if (auto text = text_member(*tags, "rotate")) {
      // The tag is text such as "+450"; a tag that is empty, not a number or not a string leaves
      // rotation at 0.
      if (auto r = parse_i64(*text)) return static_cast<std::int32_t>(*r);
    }
  }
  return 0;
}

json optional_json(const auto& v) { return v ? json(*v) : json(nullptr); }

}  // namespace

json to_json(const VideoMetadata& m) {
  // JSON has no NaN or infinity, so a non-finite duration is written as null. videoLeadSeconds is
  // not written, which keeps the object at 18 keys.
  return json{
      {"durationMs", std::isfinite(m.durationMs) ? json(m.durationMs) : json(nullptr)},
      {"width", m.width},
      {"height", m.height},
      {"rFpsNum", m.rFpsNum},
      {"rFpsDen", m.rFpsDen},
      {"avgFpsNum", m.avgFpsNum},
      {"avgFpsDen", m.avgFpsDen},
      {"vCodec", m.vCodec},
      {"vProfile", m.vProfile},
      {"pixFmt", m.pixFmt},
      {"sar", m.sar},
      {"rotation", m.rotation},
      {"hasAudio", m.hasAudio},
      {"aCodec", optional_json(m.aCodec)},
      {"aSampleRate", optional_json(m.aSampleRate)},
      {"aChannels", optional_json(m.aChannels)},
      {"aChannelLayout", optional_json(m.aChannelLayout)},
      {"creationTimeMs", optional_json(m.creationTimeMs)},
  };
}

std::pair<std::uint32_t, std::uint32_t> parse_fps(std::string_view text) {
  const auto slash = text.find('/');
  // Without a slash the whole text is the numerator, so "24" gives (24, 1). An unreadable
  // denominator counts as 1, so "30/1/2" gives (30, 1).
  if (slash == std::string_view::npos) return {parse_u32(text).value_or(0), 1};
  const std::uint32_t num = parse_u32(text.substr(0, slash)).value_or(0);
  const std::uint32_t den = parse_u32(text.substr(slash + 1)).value_or(1);
  if (den == 0) return {0, 1};
  return {num, den};
}

Outcome<VideoMetadata> map_probe_output(std::string_view json_text) {
  json root;
  try {
    root = json::parse(json_text);
  } catch (const json::exception& e) {
    return Outcome<VideoMetadata>::fail(std::string("解析 ffprobe JSON 失败: ") + e.what());
  }
  const json* format = member(root, "format");
  if (!format) return Outcome<VideoMetadata>::fail("ffprobe 输出缺 format");

  VideoMetadata m;
  // ffprobe writes N/A for streams without a known length: that is 0, not a failure.
  const auto seconds = parse_decimal(text_member(*format, "duration").value_or("0"));
  m.durationMs = seconds ? *seconds * 1000 : 0;
  if (const json* tags = member(*format, "tags")) {
    // An unparsable creation time, or one without an offset, leaves creationTimeMs empty instead
    // of failing the probe.
    if (auto created = text_member(*tags, "creation_time")) m.creationTimeMs = parse_rfc3339_ms(*created);
  }

  const json* streams = member(root, "streams");
  if (!streams || !streams->is_array()) return Outcome<VideoMetadata>::fail("ffprobe 输出缺 streams");
  const json* video = first_stream_of(*streams, "video");
  if (!video) return Outcome<VideoMetadata>::fail("找不到视频流");
  const json* audio = first_stream_of(*streams, "audio");

  m.width = low32_member(*video, "width").value_or(0);
  m.height = low32_member(*video, "height").value_or(0);
  std::tie(m.rFpsNum, m.rFpsDen) = parse_fps(text_member(*video, "r_frame_rate").value_or("0/1"));
  std::tie(m.avgFpsNum, m.avgFpsDen) = parse_fps(text_member(*video, "avg_frame_rate").value_or("0/1"));
  m.vCodec = text_member(*video, "codec_name").value_or("");
  m.vProfile = text_member(*video, "profile").value_or("");
  m.pixFmt = text_member(*video, "pix_fmt").value_or("");
  m.sar = text_member(*video, "sample_aspect_ratio").value_or("");
  m.rotation = rotation_of(*video);
  // ffmpeg counts input time from the format's start, the earliest of the streams.
  const auto video_start = parse_decimal(text_member(*video, "start_time").value_or(""));
  const auto file_start = parse_decimal(text_member(*format, "start_time").value_or(""));
  // The lead is set only when both start times parse, their difference is finite and the video
  // starts strictly later. For example, 1.48 and 1.474667 give 0.005333, while a video that starts
  // at or before the file start leaves 0.
  if (video_start && file_start && std::isfinite(*video_start - *file_start) && *video_start > *file_start) {
    m.videoLeadSeconds = *video_start - *file_start;
  }

  if (audio) {
    m.hasAudio = true;
    m.aCodec = text_member(*audio, "codec_name");
    // sample_rate is read only as a string, so a JSON number there leaves aSampleRate empty.
    if (auto rate = text_member(*audio, "sample_rate")) m.aSampleRate = parse_u32(*rate);
    m.aChannels = low32_member(*audio, "channels");
    m.aChannelLayout = text_member(*audio, "channel_layout");
  }
  return Outcome<VideoMetadata>::ok(std::move(m));
}

}  // namespace kestrova::commands
