#pragma once
#include <optional>
#include <string>

#include "command/reply.h"
#include "platform/file_dialogs.h"

namespace kestrova::commands {

PanelRequest video_file_panel();
PanelRequest marker_file_panel();
PanelRequest directory_panel();
/// An empty `default_dir` gives no starting folder; the name is always proposed, also when empty.
PanelRequest save_path_panel(const std::string& default_dir, const std::string& default_file_name);

/// A picker's answer to the page: null when cancelled, else the path as
/// text (bytes that are not UTF-8 replaced). The path is not checked or
/// changed in any other way.
Reply picker_reply(const std::optional<PanelAnswer>& answer);

}  // namespace kestrova::commands
