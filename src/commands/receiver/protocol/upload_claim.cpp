#include "commands/receiver/protocol/upload_claim.h"

#include <mutex>
#include <utility>

#include "commands/receiver/protocol/transfer_events.h"

namespace kestrova::receiver {

std::variant<UploadClaim, Response> UploadClaim::take(TransferState& transfer, const std::string& id,
                                                      std::uint64_t offset) {
  std::lock_guard lock(transfer.files_lock);
  const auto it = transfer.files.find(id);
  if (it == transfer.files.end()) return Response::bare(404);
  FileEntry& entry = it->second;
  // Another file holds the name now, done or being written: this id
  // writes there again only once a manifest has announced it again.
  if (transfer.displaced(id, entry)) return Response::bare(409);
  if (entry.done) return Response::json({{"done", true}, {"offset", entry.meta.size}});
  // One upload per file at a time: a second stream would interleave its
  // bytes with the first in one partial file.
  if (entry.uploading || offset != entry.received) return Response::bare(409);
  // A receiver started after this one may have taken the file over; two
  // entries must never write one partial file.
  if (!transfer.owners.start_writing(entry.final_path, transfer.owner(id))) return Response::bare(409);
  entry.uploading = true;
  return UploadClaim(transfer, id, entry);
}

UploadClaim::UploadClaim(TransferState& transfer, std::string id, const FileEntry& entry)
    : transfer_(&transfer),
      id_(std::move(id)),
      size_(entry.meta.size),
      final_path_(entry.final_path),
      folder_name_(entry.meta.file_uuid),
      part_name_(entry.part_path.filename().string()),
      final_name_(entry.final_path.filename().string()),
      held_{entry.received, entry.hasher, entry.part_identity} {}

UploadClaim::UploadClaim(UploadClaim&& other) noexcept
    : transfer_(other.transfer_),
      id_(std::move(other.id_)),
      size_(other.size_),
      final_path_(std::move(other.final_path_)),
      folder_name_(std::move(other.folder_name_)),
      part_name_(std::move(other.part_name_)),
      final_name_(std::move(other.final_name_)),
      held_(std::move(other.held_)),
      claimed_(std::exchange(other.claimed_, false)) {}

UploadClaim::~UploadClaim() {
  if (!claimed_) return;
  std::lock_guard lock(transfer_->files_lock);
  FileEntry& entry = transfer_->files.at(id_);
  entry.received = held_.count;
  entry.hasher = std::move(held_.hasher);
  entry.part_identity = held_.identity;
  entry.uploading = false;
  transfer_->owners.stop_writing(final_path_, transfer_->owner(id_), false);
}

void UploadClaim::restart() {
  held_ = HeldCount{};
  std::lock_guard lock(transfer_->files_lock);
  transfer_->files.at(id_).received = 0;
}

std::string UploadClaim::expected_sha256() const {
  std::lock_guard lock(transfer_->files_lock);
  return transfer_->files.at(id_).sha256;
}

nlohmann::json UploadClaim::complete() {
  std::lock_guard lock(transfer_->files_lock);
  FileEntry& entry = transfer_->files.at(id_);
  entry.done = true;
  entry.received = size_;
  entry.hasher = Sha256();
  entry.part_identity.reset();
  entry.uploading = false;
  claimed_ = false;
  transfer_->owners.stop_writing(final_path_, transfer_->owner(id_), true);
  transfer_->reported_done.emplace(id_, final_path_.string());
  return file_done_payload(entry.meta, final_path_);
}

}  // namespace kestrova::receiver
