/*
 * Declares the names of the four transfer events sent to the page, together with one payload
 * builder for each event.
 */
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/receiver/state/file_meta.h"

namespace kestrova::receiver {

// These names and the keys of each payload are what the page reads. Changing either one means
// changing the page to match.
inline constexpr std::string_view kManifestEvent = "transfer://manifest";
inline constexpr std::string_view kProgressEvent = "transfer://progress";
inline constexpr std::string_view kFileDoneEvent = "transfer://file-done";
inline constexpr std::string_view kCompleteEvent = "transfer://complete";

nlohmann::json manifest_payload(const std::vector<FileMeta>& files);
nlohmann::json progress_payload(const std::string& id, std::uint64_t received, std::uint64_t size);
/// The path goes to the page as text; bytes that are not UTF-8 become U+FFFD.
nlohmann::json file_done_payload(const FileMeta& meta, const std::filesystem::path& final_path);
nlohmann::json complete_payload(const std::optional<std::string>& session_id);

}  // namespace kestrova::receiver
