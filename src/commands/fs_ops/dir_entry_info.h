#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace kestrova::commands {

/// One file found by a folder listing.
struct DirEntryInfo {
  std::string path;                    ///< the listed folder, the sub-folder (if any) and the name joined
  std::string file_name;               ///< the last component
  std::optional<std::string> sub_dir;  ///< the sub-folder holding the file; nothing directly in the folder
};

void to_json(nlohmann::json& out, const DirEntryInfo& entry);

/// Orders by `path`, byte by byte (a prefix first), keeping equal paths in order.
void sort_by_path(std::vector<DirEntryInfo>& entries);

/// A whole listing, or the one error text that ends it.
struct DirListing {
  std::vector<DirEntryInfo> entries;
  std::optional<std::string> error;
};

/// Lists the files of the folder `dir` and of its sub-folders one level down,
/// skipping names that begin with "."; blocking. Unsorted.
DirListing list_files_one_level(const std::string& dir);

}  // namespace kestrova::commands
