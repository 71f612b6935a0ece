#include <system_error>
#include <vector>

#include "commands/receiver/protocol/part_file.h"
#include "commands/receiver/protocol/routes.h"
#include "commands/receiver/protocol/token.h"
#include "commands/receiver/protocol/transfer_events.h"
#include "commands/receiver/state/media_path.h"
#include "commands/receiver/state/sanitize_name.h"

namespace kestrova::receiver {
namespace {

/// Where an announced file lives on disk: its folder in the media folder and
/// the names of its two files there.
struct FilePaths {
  std::string folder;
  std::string final_name;
  std::string part_name;
  std::filesystem::path final_path;
  std::filesystem::path part_path;
};

/// What the disk holds of one file when it is registered.
struct OnDisk {
  std::uint64_t received = 0;
  Sha256 hasher;
  bool done = false;
  std::optional<PartIdentity> part_identity;
};

bool is_valid(const ManifestFile& f) {
  if (f.kind != "kest" && f.kind != "video") return false;
  if (!is_plain_component(f.file_uuid)) return false;
  if (f.sha256.size() != 64) return false;
  return f.name.find('\0') == std::string::npos;
}

std::optional<FilePaths> paths_of(const std::filesystem::path& media_dir, const std::string& file_uuid,
                                  const std::string& safe_name) {
  auto folder = child_path(media_dir, file_uuid);
  if (!folder) return std::nullopt;
  const std::string part_name = safe_name + ".part";
  auto final_path = child_path(*folder, safe_name);
  auto part_path = child_path(*folder, part_name);
  if (!final_path || !part_path) return std::nullopt;
  return FilePaths{file_uuid, safe_name, part_name, std::move(*final_path), std::move(*part_path)};
}

/// A complete file of the declared length wins (its content is not read); a
/// partial file is read again, or removed when it cannot be resumed.
OnDisk examine(const RecordingFolder& folder, const FilePaths& paths, std::uint64_t size) {
  OnDisk found;
  const auto final_file = folder.stat(paths.final_name, true);
  if (final_file && static_cast<std::uint64_t>(final_file->st_size) == size) {
    found.received = size;
    found.done = true;
    return found;
  }
  const auto part = folder.stat(paths.part_name, false);
  if (!part) return found;
  const auto length = static_cast<std::uint64_t>(part->st_size);
  if (length == 0) return found;
  if (length > size) {
    folder.remove(paths.part_name);
    return found;
  }
  if (auto content = rehash_part_file(folder, paths.part_name)) {
    found.received = content->length;
    found.hasher = std::move(content->hasher);
    found.part_identity = content->identity;
  } else {
    folder.remove(paths.part_name);
  }
  return found;
}

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

nlohmann::json answer_item(const std::string& id, bool done, std::uint64_t offset) {
  return {{"done", done}, {"id", id}, {"offset", offset}};
}

}  // namespace

boost::asio::awaitable<Response> post_manifest(RouteContext& ctx, const HeaderList& headers,
                                               const ManifestReq& req) {
  if (!check_token(headers, ctx.transfer.token)) co_return Response::bare(401);
  auto accepted = nlohmann::json::array();
  std::vector<FileMeta> announced;
  std::vector<std::pair<FileMeta, std::filesystem::path>> found_complete;

  for (const ManifestFile& file : req.files) {
    if (!is_valid(file)) co_return Response::bare(400);
    const std::string safe_name = sanitize_name(file.name);
    const auto paths = paths_of(ctx.transfer.media_dir, file.file_uuid, safe_name);
    if (!paths) co_return Response::bare(400);

    // A file whose upload is running keeps its live entry: reading its
    // partial file now would race with the upload's appends.
    const auto live_state = [&]() -> std::optional<FileMeta> {
      const auto it = ctx.transfer.files.find(file.id);
      if (it == ctx.transfer.files.end() || !it->second.uploading) return std::nullopt;
      accepted.push_back(answer_item(file.id, false, it->second.received));
      return it->second.meta;
    };
    {
      std::lock_guard lock(ctx.transfer.files_lock);
      if (auto meta = live_state()) {
        announced.push_back(std::move(*meta));
        continue;
      }
    }

    // Claimed before the disk is looked at: another file's upload may be
    // appending there, in this receiver or in one stopped a moment ago.
    const FileOwner owner = ctx.transfer.owner(file.id);
    const FileOwners::Claim claim = ctx.transfer.owners.claim(paths->final_path, owner);
    if (claim == FileOwners::Claim::refused) co_return Response::bare(400);
    const auto give_back = [&] {
      if (claim == FileOwners::Claim::taken) ctx.transfer.owners.release(paths->final_path, owner);
    };

    OnDisk found;
    try {
      // By-reference captures: see Runtime::call (GCC 12 coroutine captures).
      const std::filesystem::path& media_dir = ctx.transfer.media_dir;
      auto folder = co_await ctx.runtime.run_blocking(
          [&media_dir, &paths] { return RecordingFolder::make(media_dir, paths->folder); });
      if (!folder) {
        give_back();
        co_return Response::bare(500);
      }
      found = co_await ctx.runtime.run_blocking([&folder, &paths, &file] { return examine(*folder, *paths, file.size); });
    } catch (...) {
      give_back();
      co_return Response::bare(500);
    }

    FileMeta meta{file.id, file.kind, file.file_uuid, safe_name, file.size};
    {
      std::lock_guard lock(ctx.transfer.files_lock);
      if (auto live = live_state()) {
        give_back();
        announced.push_back(std::move(*live));
        continue;
      }
      FileEntry& entry = ctx.transfer.files[file.id];
      // The id moved to another file: its old one is free for other ids.
      if (entry.final_path != paths->final_path) ctx.transfer.owners.release(entry.final_path, owner);
      entry = FileEntry{meta,          lower_ascii(file.sha256), paths->part_path, paths->final_path,
                        found.received, std::move(found.hasher),  0,                found.done};
      entry.part_identity = found.part_identity;
      ctx.transfer.owners.set_done(paths->final_path, owner, found.done);
    }
    accepted.push_back(answer_item(file.id, found.done, found.received));
    if (found.done) found_complete.emplace_back(meta, paths->final_path);
    announced.push_back(std::move(meta));
  }

  // Files found complete are announced as done once per state, after the
  // manifest event, so the page loads a recording that was sent before.
  std::vector<nlohmann::json> done_events;
  {
    std::lock_guard lock(ctx.transfer.files_lock);
    for (const auto& [meta, final_path] : found_complete) {
      if (ctx.transfer.reported_done.emplace(meta.id, final_path.string()).second) {
        done_events.push_back(file_done_payload(meta, final_path));
      }
    }
  }
  emit_event(ctx.transfer, kManifestEvent, manifest_payload(announced));
  for (const auto& payload : done_events) emit_event(ctx.transfer, kFileDoneEvent, payload);
  co_return Response::json({{"accepted", std::move(accepted)}});
}

}  // namespace kestrova::receiver
