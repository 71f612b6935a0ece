#include "commands/fs_ops/dir_entry_info.h"

#include <algorithm>

namespace kestrova::commands {

void to_json(nlohmann::json& out, const DirEntryInfo& entry) {
  out = nlohmann::json::object();
  out["path"] = entry.path;
  out["file_name"] = entry.file_name;
  out["sub_dir"] = entry.sub_dir ? nlohmann::json(*entry.sub_dir) : nlohmann::json(nullptr);
}

void sort_by_path(std::vector<DirEntryInfo>& entries) {
  // std::string compares its chars as unsigned bytes, which is UTF-8 byte order.
  std::ranges::stable_sort(entries, {}, &DirEntryInfo::path);
}

}  // namespace kestrova::commands
