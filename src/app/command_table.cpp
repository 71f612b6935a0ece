/*
 * Maps each command name the page may send to its handler through one fixed table of 26 entries.
 * command_table hands out the whole table, and find_command resolves one name by a linear scan
 * behind a length gate. The gate only works while kShortestName and kLongestName match the
 * shortest and longest names actually listed.
 */
#include "app/command_table.h"

#include <array>

#include "commands/dialog/dialog_commands.h"
#include "commands/ffmpeg/ffmpeg_commands.h"
#include "commands/fs_ops/fs_ops_commands.h"
#include "commands/proxy/proxy_commands.h"
#include "commands/receiver/receiver_commands.h"
#include "commands/secure_store/secure_store_commands.h"
#include "commands/shell/shell_commands.h"
#include "crypto/crypto_commands.h"

namespace kestrova {
namespace {

using namespace commands;

// Order has no effect on lookup. A name added here must also fall within the two bounds below, or
// find_command turns it away before comparing.
constexpr std::array<CommandEntry, 26> kCommands{{
    {"path_exists", &path_exists},
    {"allow_media_path", &allow_media_path},
    {"list_dir_files", &list_dir_files},
    {"create_output_dir", &create_output_dir},
    {"read_file_text", &read_file_text},
    {"delete_path", &delete_path},
    {"create_dir", &create_dir},
    {"delete_file", &delete_file},
    {"pick_video_file", &pick_video_file},
    {"pick_marker_file", &pick_marker_file},
    {"pick_directory", &pick_directory},
    {"pick_save_path", &pick_save_path},
    {"open_in_file_manager", &open_in_file_manager},
    {"secure_store_token", &secure_store_token},
    {"secure_load_token", &secure_load_token},
    {"secure_delete_token", &secure_delete_token},
    {"decrypt_kest_file", &decrypt_kest_file},
    {"check_ffmpeg", &check_ffmpeg},
    {"ffmpeg_probe", &ffmpeg_probe},
    {"get_video_duration", &get_video_duration},
    {"ffmpeg_clip", &ffmpeg_clip},
    {"ffmpeg_clip_v2", &ffmpeg_clip_v2},
    {"ffmpeg_merge", &ffmpeg_merge},
    {"ensure_preview_proxy", &ensure_preview_proxy},
    {"start_transfer_receiver", &start_transfer_receiver},
    {"stop_transfer_receiver", &stop_transfer_receiver},
}};

// With 707, these bounds bracket every name in the table. A longer or shorter new name would be
// listed yet never found.
constexpr std::size_t kShortestName = 10;  // "create_dir"
constexpr std::size_t kLongestName = 23;   // "start_transfer_receiver"

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

const CommandEntry* find_command(std::string_view name) {
  // Example: "path_exis" is 9 bytes and "" is 0 bytes, so both return nullptr here without
  // touching a single entry.
  if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
  for (const auto& entry : kCommands) {
    // The equality compares raw bytes, so case and trailing blanks count. The pointer returned
    // points into the static table and stays valid for the whole run.
    if (entry.name.size() == name.size() && entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace kestrova
