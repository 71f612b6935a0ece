#pragma once
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::commands {

/// A fresh folder in the system's temporary folder, removed with its content.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

/// Runs the system's ffmpeg with `args` for test set-up; true on success.
bool run_ffmpeg(const std::vector<std::string>& args);

/// Small sources made with lavfi, encoded fast; each answers its path.
/// A testsrc picture with a sine tone (or without sound).
std::filesystem::path make_test_video(const std::filesystem::path& out, std::string_view size, std::string_view rate,
                                      double seconds, bool with_audio);
/// A sine tone alone.
std::filesystem::path make_audio_only(const std::filesystem::path& out);
/// A blue picture with a red top-left quarter, tagged to be shown rotated by `degrees`.
std::filesystem::path make_rotated_video(const std::filesystem::path& out, int degrees);
/// A grey picture whose brightness is 50 per second of its own time (25 fps, 4 s).
std::filesystem::path make_ramp_video(const std::filesystem::path& out);

/// ffprobe's description of a file (-show_streams -show_format) as JSON.
nlohmann::json probe_json(const std::filesystem::path& file);
/// The first stream of a kind in `probe_json`'s answer, or null.
nlohmann::json first_stream(const nlohmann::json& probe, std::string_view codec_type);
/// A stream's (or the format's) "duration" as a number; -1 when absent.
double duration_of(const nlohmann::json& node);

/// The stored pixels of the first frame scaled to w x h as RGB24, without
/// applying any rotation tag.
std::string first_frame_rgb(const std::filesystem::path& video, int w, int h);
/// The mean brightness of every frame, in order.
std::vector<int> frame_brightness(const std::filesystem::path& video);

}  // namespace kestrova::commands
