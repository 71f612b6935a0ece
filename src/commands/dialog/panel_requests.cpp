/*
 * Builds the panel request for each picker, with its kind, file filter and defaults, and turns the
 * panel's answer into the page's reply.
 */
#include "commands/dialog/panel_requests.h"

#include "text/utf8.h"

namespace kestrova::commands {

PanelRequest video_file_panel() {
  return {PanelKind::open_file, FileFilter{"视频文件", {"mp4", "mov", "avi", "mkv", "wmv", "flv", "webm"}}, {}, {}};
}

PanelRequest marker_file_panel() {
  return {PanelKind::open_file, FileFilter{"打点文件", {"kest", "json", "txt"}}, {}, {}};
}

PanelRequest directory_panel() { return {PanelKind::choose_folder, std::nullopt, {}, {}}; }

PanelRequest save_path_panel(const std::string& default_dir, const std::string& default_file_name) {
  PanelRequest request{PanelKind::save_file, FileFilter{"MP4 视频", {"mp4"}}, {}, default_file_name};
  // An empty folder leaves start_folder unset, while the proposed file name is kept even when it
  // is empty.
  if (!default_dir.empty()) request.start_folder = default_dir;
  return request;
}

Reply picker_reply(const std::optional<PanelAnswer>& answer) {
  if (!answer) return Reply::success();
  // A location the panel gives as a URL cannot be answered as a path, so the call fails with this
  // fixed text.
  if (answer->kind == PanelAnswer::Kind::url) return Reply::failure("路径转换失败: URL is not a valid path");
  return Reply::success(lossy_utf8(answer->text));
}

}  // namespace kestrova::commands
