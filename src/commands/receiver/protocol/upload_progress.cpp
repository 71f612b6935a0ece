/*
 * Records how many bytes of a file a claim has stored and, once a progress step or the last byte
 * is reached, sends one progress event for that file.
 */
#include "commands/receiver/protocol/upload_progress.h"

#include <mutex>
#include <optional>

#include "commands/receiver/protocol/transfer_events.h"

namespace kestrova::receiver {

void report_stored(const UploadClaim& claim) {
  TransferState& transfer = claim.transfer();
  std::optional<nlohmann::json> progress;
  {
    std::lock_guard lock(transfer.files_lock);
    FileEntry& entry = transfer.files.at(claim.id());
    entry.received = claim.held().count;
    if (progress_due(entry.received, entry.last_progress, claim.size())) {
      entry.last_progress = entry.received;
      progress = progress_payload(claim.id(), entry.received, claim.size());
    }
  }
  // The event is sent only after files_lock is released, so the lock is never held while emitting.
  if (progress) emit_event(transfer, kProgressEvent, *progress);
}

}  // namespace kestrova::receiver
