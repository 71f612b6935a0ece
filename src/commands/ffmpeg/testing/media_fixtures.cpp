/*
 * Makes media files and reads them back for tests by running the ffmpeg and ffprobe tools through
 * the shell, with each argument single-quoted into one command line. run_ffmpeg reports success as
 * a bool, while made and output_of turn a failed command into an exception. TempDir owns a fresh
 * directory that it deletes with all its contents.
 */
#include "commands/ffmpeg/testing/media_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace kestrova::commands {
namespace {

namespace fs = std::filesystem;

std::string shell_quote(std::string_view arg) {
  std::string out = "'";
  for (char c : arg) {
    if (c == '\'') {
      // A single quote cannot appear inside single quotes, so the quoting is closed, an escaped
      // quote is added and the quoting reopened: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string command_line(std::string_view tool, const std::vector<std::string>& args) {
  std::string line(tool);
  for (const auto& a : args) line += " " + shell_quote(a);
  return line;
}

/// Standard output of a set-up command; throws when it fails.
std::string output_of(std::string_view tool, const std::vector<std::string>& args) {
  // stderr goes to /dev/null and stdin is empty. A nonzero status from pclose throws, even after
  // output has been read.
  FILE* pipe = ::popen((command_line(tool, args) + " 2>/dev/null </dev/null").c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed");
  std::string out;
  char chunk[4096];
  while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
  if (::pclose(pipe) != 0) throw std::runtime_error("failed: " + command_line(tool, args));
  return out;
}

fs::path made(const fs::path& out, const std::vector<std::string>& args) {
  if (!run_ffmpeg(args)) throw std::runtime_error("could not make fixture " + out.string());
  return out;
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "kestrova-media-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer itself, so the string is passed through data() and
  // stored only afterwards.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(path_, ec);
}

bool run_ffmpeg(const std::vector<std::string>& args) {
  // "-y" overwrites an existing output and "-v error" limits logging to errors; any nonzero exit
  // status counts as failure.
  std::vector<std::string> all{"-v", "error", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  return std::system((command_line("ffmpeg", all) + " </dev/null").c_str()) == 0;
}

fs::path make_test_video(const fs::path& out, std::string_view size, std::string_view rate, double seconds,
                         bool with_audio) {
  const std::string length = std::to_string(seconds);
  std::vector<std::string> args{"-f", "lavfi", "-i",
                                "testsrc=size=" + std::string(size) + ":rate=" + std::string(rate) + ":duration=" + length};
  if (with_audio) {
    args.insert(args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=" + length});
  }
  args.insert(args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  if (with_audio) args.insert(args.end(), {"-c:a", "aac", "-shortest"});
  args.push_back(out.string());
  return made(out, args);
}

fs::path make_audio_only(const fs::path& out) {
  return made(out, {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", out.string()});
}

fs::path make_rotated_video(const fs::path& out, int degrees) {
  // An upright clip is encoded first and then stream-copied with a rotate tag on the video stream,
  // so only the metadata differs. The intermediate file stays next to the output.
  const fs::path upright = out.string() + ".upright.mp4";
  made(upright, {"-f", "lavfi", "-i", "color=blue:size=160x120:rate=25:duration=1,drawbox=x=0:y=0:w=80:h=60:color=red:t=fill",
                 "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", upright.string()});
  return made(out, {"-i", upright.string(), "-c", "copy", "-metadata:s:v:0", "rotate=" + std::to_string(degrees),
                    out.string()});
}

fs::path make_ramp_video(const fs::path& out) {
  // geq sets the brightness to 50 times the time in seconds, so at 25 fps the gray level rises by
  // 2 per frame and reaches 200 at 4 seconds.
  return made(out, {"-f", "lavfi", "-i", "color=c=black:s=64x48:r=25:d=4,format=gray,geq=lum='T*50'", "-c:v",
                    "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", out.string()});
}

nlohmann::json probe_json(const fs::path& file) {
  return nlohmann::json::parse(
      output_of("ffprobe", {"-v", "error", "-print_format", "json", "-show_streams", "-show_format", file.string()}));
}

nlohmann::json first_stream(const nlohmann::json& probe, std::string_view codec_type) {
  for (const auto& s : probe.value("streams", nlohmann::json::array())) {
    if (s.value("codec_type", "") == codec_type) return s;
  }
  return nullptr;
}

double duration_of(const nlohmann::json& node) {
  if (!node.is_object() || !node.contains("duration")) return -1;
  // Returns -1 when there is no duration; a duration that is not a numeric string throws from get
  // or stod.
  return std::stod(node["duration"].get<std::string>());
}

std::string first_frame_rgb(const fs::path& video, int w, int h) {
  // -noautorotate returns the stored pixels without applying rotation, and the output is w*h*3
  // rgb24 bytes for a single frame.
  return output_of("ffmpeg", {"-v", "error", "-noautorotate", "-i", video.string(), "-frames:v", "1", "-vf",
                              "scale=" + std::to_string(w) + ":" + std::to_string(h), "-f", "rawvideo", "-pix_fmt",
                              "rgb24", "-"});
}

std::vector<int> frame_brightness(const fs::path& video) {
  const std::string bytes = output_of(
      "ffmpeg", {"-v", "error", "-i", video.string(), "-vf", "scale=1:1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
  std::vector<int> out;
  for (unsigned char b : bytes) out.push_back(b);
  return out;
}

}  // namespace kestrova::commands
