#include "commands/proxy/proxy_args.h"

#include "commands/ffmpeg/args/local_path.h"

namespace kestrova::commands {

// No hardware decoder is asked for: "-hwaccel videotoolbox" exists only on
// macOS and makes every conversion fail on Linux.
std::vector<std::string> proxy_args(const std::string& video_path, const std::string& work_file) {
  return {"-y",        "-i",         local_path_arg(video_path),
          "-vf",       "scale=-2:'min(720,ih)':flags=bicubic",
          "-c:v",      "libx264",    "-preset", "veryfast", "-crf", "28", "-pix_fmt", "yuv420p",
          "-c:a",      "aac",        "-b:a",    "128k",
          "-movflags", "+faststart", "-progress", "pipe:1", "-nostats", "-loglevel", "error",
          local_path_arg(work_file)};
}

}  // namespace kestrova::commands
