#include "commands/receiver/protocol/verify_and_rename.h"

#include <optional>

#include "commands/receiver/protocol/transfer_events.h"

namespace kestrova::receiver {

boost::asio::awaitable<Finished> verify_and_rename(Runtime& runtime, UploadClaim& claim, PartFile& file,
                                                   const RecordingFolder& folder) {
  HeldCount& held = claim.held();
  const bool complete = held.count == claim.size();
  bool flushed = false;
  bool intact = true;
  std::optional<PartIdentity> left;
  try {
    // By-reference captures: see Runtime::call (GCC 12 coroutine captures).
    flushed = co_await runtime.run_blocking([&file, &folder, &claim, &complete, &intact, &left] {
      // Synced before the rename, so a crash cannot leave a full-length final
      // file whose pages never reached the disk.
      const bool synced = !complete || file.sync();
      // The digest vouches for the counted bytes only; a partial file of
      // another length, or no longer under its name, holds something else.
      if (complete) intact = file.length() == claim.size() && file.is_at(folder, claim.part_name());
      // What the next upload of an incomplete file must find to go on without reading it again.
      if (!complete) left = file.stamp();
      return file.close() && synced;
    });
  } catch (...) {
  }
  if (!flushed) co_return Finished::flush_failed;
  held.identity = left;
  if (!complete) co_return Finished::incomplete;
  if (!intact) co_return Finished::not_intact;
  if (held.hasher.hex_digest() != claim.expected_sha256()) co_return Finished::digest_differs;

  bool renamed = false;
  try {
    renamed = co_await runtime.run_blocking(
        [&folder, &claim] { return folder.rename(claim.part_name(), claim.final_name()); });
  } catch (...) {
  }
  // A failed rename leaves the file not done with all its bytes and digest
  // state, so a PUT at the full offset with an empty body can finish it.
  if (!renamed) co_return Finished::rename_failed;

  emit_event(claim.transfer(), kFileDoneEvent, claim.complete());
  co_return Finished::done;
}

}  // namespace kestrova::receiver
