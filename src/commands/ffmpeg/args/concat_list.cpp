#include "commands/ffmpeg/args/concat_list.h"

#include <filesystem>

#include "commands/ffmpeg/args/local_path.h"

namespace kestrova::commands {

std::string concat_list_text(const std::vector<std::string>& clip_paths) {
  std::string text;
  for (const auto& path : clip_paths) {
    if (!text.empty()) text += '\n';
    text += "file '";
    for (char c : local_path_arg(path)) {
      if (c == '\'') {
        text += "'\\''";
      } else {
        text += c;
      }
    }
    text += '\'';
  }
  return text;
}

bool breaks_concat_line(std::string_view path) { return path.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

std::optional<std::string> concat_list_path(std::string_view output_path) {
  // Trailing slashes name the same entry; a path of slashes alone is the root.
  std::string_view trimmed = output_path;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  if (trimmed.empty()) return std::nullopt;
  const std::filesystem::path parent = std::filesystem::path(std::string(trimmed)).parent_path();
  if (parent.empty()) return std::string("_concat_list.txt");
  return (parent / "_concat_list.txt").string();
}

std::vector<std::string> merge_args(const std::string& list_path) {
  // The picture is copied; the sound is decoded and encoded once more. Every
  // AAC clip starts with the encoder's priming frame and ends on a whole
  // frame: copied, both stay in the joined track and each join would delay
  // the sound by up to two frames (21-43 ms at 48 kHz). Decoded, the priming
  // is dropped, and the resampler places every part's sound at its own time,
  // trimming the tail a part's last frame runs past its picture.
  return {"-y", "-f", "concat", "-safe", "0", "-i", local_path_arg(list_path), "-c", "copy",
          "-c:a", "aac", "-af", "aresample=async=1:min_hard_comp=0.001"};
}

}  // namespace kestrova::commands
