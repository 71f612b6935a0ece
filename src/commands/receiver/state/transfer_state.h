#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "command/event_sink.h"
#include "commands/receiver/state/file_meta.h"
#include "commands/receiver/state/file_owners.h"
#include "commands/receiver/state/part_identity.h"
#include "commands/receiver/state/sha256.h"

namespace kestrova::receiver {

/// The receiver's state of one announced file.
///
/// While `done` is false the partial file holds exactly the first `received`
/// bytes (or does not exist when `received` is 0) and `hasher` is the digest
/// state over them. An upload in flight owns the entry (`uploading`): it keeps
/// its own digest state meanwhile and hands it back when it ends, so nothing
/// else may read `hasher` or replace the entry until then.
struct FileEntry {
  FileMeta meta;
  std::string sha256;  ///< expected digest, lower-cased
  std::filesystem::path part_path;
  std::filesystem::path final_path;
  std::uint64_t received = 0;
  Sha256 hasher;
  std::uint64_t last_progress = 0;
  bool done = false;
  bool uploading = false;
  /// The partial file as the receiver last wrote or read it; nothing when
  /// that is not known. Another identity on the next upload means that its
  /// bytes must be read again before they count.
  std::optional<PartIdentity> part_identity;
};

/// State shared by every route and connection of one running receiver.
/// Lock order: `files_lock` before `session_lock`; neither is held across a
/// wait, a file operation or a network operation.
struct TransferState {
  TransferState(std::string token, std::filesystem::path media_dir, EventSink* app)
      : token(std::move(token)), media_dir(std::move(media_dir)), app(app) {}

  const std::string token;

  std::mutex session_lock;
  std::optional<std::string> session;

  std::mutex files_lock;
  std::unordered_map<std::string, FileEntry> files;
  /// (id, final path) pairs this state has told the page are done, so a file
  /// found complete again is announced as done only once.
  std::set<std::pair<std::string, std::string>> reported_done;

  const std::filesystem::path media_dir;
  EventSink* const app;  ///< nothing: no events are emitted

  /// Which file may write where; shared with every other receiver of the process.
  FileOwners& owners = process_file_owners();
  const std::uint64_t number = next_state_number();
  FileOwner owner(const std::string& id) const { return {number, id}; }
  /// Whether another file has taken the entry's final name over since it was
  /// registered: then nothing under that name is the entry's, done or not,
  /// until a manifest announces it again. Call with `files_lock` held.
  bool displaced(const std::string& id, const FileEntry& entry) {
    return !owners.holds(entry.final_path, owner(id));
  }
};

/// Emits an event to the page when the state has an application handle; a
/// failed emission changes nothing.
void emit_event(const TransferState& transfer, std::string_view name, const nlohmann::json& payload);

}  // namespace kestrova::receiver
