#pragma once
#include <cstdint>

#include "commands/receiver/protocol/upload_claim.h"

namespace kestrova::receiver {

/// A progress event goes out once more than this many bytes (at least 4 MiB)
/// arrived since the last.
inline constexpr std::uint64_t kProgressStep = 0x3FFFFF;

/// Whether the page is told of a file that holds `received` of its `size`
/// bytes, when it last heard of `last_progress`: after each further 4 MiB,
/// and for the last byte. The difference is unsigned, so a count that fell
/// back below the last event (a file that started over) is told at once.
inline bool progress_due(std::uint64_t received, std::uint64_t last_progress, std::uint64_t size) {
  return received - last_progress > kProgressStep || received == size;
}

/// Sets the entry's count to the claim's after a stored piece, and sends the
/// progress event when one is due.
void report_stored(const UploadClaim& claim);

}  // namespace kestrova::receiver
