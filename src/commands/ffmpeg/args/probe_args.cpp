/*
 * Builds ffprobe argument lists that report only errors and end with the file path, passed through
 * local_path_arg so it is read as a local file.
 */
#include "commands/ffmpeg/args/probe_args.h"

#include "commands/ffmpeg/args/local_path.h"

namespace kestrova::commands {

std::vector<std::string> probe_args(const std::string& video_path) {
  return {"-v", "error", "-print_format", "json", "-show_streams", "-show_format", local_path_arg(video_path)};
}

std::vector<std::string> duration_args(const std::string& video_path) {
  return {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", local_path_arg(video_path)};
}

}  // namespace kestrova::commands
