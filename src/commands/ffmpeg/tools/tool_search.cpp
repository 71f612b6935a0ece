/*
 * Builds the tool search order and the not-found message from the same fixed folder list, so the
 * message names exactly the folders the default search tries.
 */
#include "commands/ffmpeg/tools/tool_search.h"

namespace kestrova::commands {

std::vector<std::filesystem::path> tool_candidates(const std::optional<std::filesystem::path>& exe_dir,
                                                   std::string_view name, std::span<const std::string_view> folders) {
  std::vector<std::filesystem::path> out;
  // Without a known executable folder, the list starts at the first fixed folder.
  if (exe_dir) out.push_back(*exe_dir / name);
  for (auto folder : folders) out.push_back(std::filesystem::path(folder) / name);
  return out;
}

std::string ffmpeg_not_found_text() {
  std::string folders;
  for (auto folder : kToolFolders) {
    if (!folders.empty()) folders += ", ";
    folders += folder;
  }
  return "FFmpeg 未安装或未找到。\n\n已搜索路径: " + folders +
         "\n\nmacOS: brew install ffmpeg\nLinux: sudo apt install ffmpeg\n"
         "Windows: 从 https://ffmpeg.org/download.html 下载并添加到 PATH";
}

}  // namespace kestrova::commands
