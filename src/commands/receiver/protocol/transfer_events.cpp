/*
 * Builds the JSON payloads of the four transfer events from file metadata, counts and the session
 * id. Each function is a plain mapping with no shared state.
 */
#include "commands/receiver/protocol/transfer_events.h"

#include "text/utf8.h"

namespace kestrova::receiver {

nlohmann::json manifest_payload(const std::vector<FileMeta>& files) {
  auto list = nlohmann::json::array();
  for (const auto& f : files) list.push_back(to_json(f));
  return {{"files", std::move(list)}};
}

nlohmann::json progress_payload(const std::string& id, std::uint64_t received, std::uint64_t size) {
  return {{"id", id}, {"received", received}, {"size", size}};
}

nlohmann::json file_done_payload(const FileMeta& meta, const std::filesystem::path& final_path) {
  return {{"file_uuid", meta.file_uuid},
          {"id", meta.id},
          {"kind", meta.kind},
          {"name", meta.name},
          {"path", lossy_utf8(final_path.string())}};
}

nlohmann::json complete_payload(const std::optional<std::string>& session_id) {
  // With no session open, the session_id key is still present, holding JSON null.
  return {{"session_id", session_id ? nlohmann::json(*session_id) : nlohmann::json(nullptr)}};
}

}  // namespace kestrova::receiver
