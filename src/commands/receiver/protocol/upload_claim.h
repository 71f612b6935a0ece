#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "commands/receiver/protocol/exchange.h"
#include "commands/receiver/state/part_identity.h"
#include "commands/receiver/state/sha256.h"
#include "commands/receiver/state/transfer_state.h"

namespace kestrova::receiver {

/// What an upload takes out of its entry and gives back when it ends.
struct HeldCount {
  std::uint64_t count = 0;  ///< bytes of the file stored, those of this request included
  Sha256 hasher;            ///< digest state over exactly `count` bytes
  /// The partial file as last stamped, while nothing has been written since.
  std::optional<PartIdentity> identity;
};

/// One upload's hold on its file's entry, from its claim to its release.
///
/// One upload per file at a time: a second stream would interleave its bytes
/// with the first in one partial file, and two entries (of this receiver, or
/// of one started after it) must never write one partial file. While the
/// claim is held, the entry's digest state and the partial file's identity
/// are the upload's (`FileEntry::uploading`), so hashing runs beside writing
/// without the files lock; they go back into the entry, with the count they
/// describe, when the claim ends. Every step looks the entry up afresh under
/// the files lock.
class UploadClaim {
 public:
  /// Claims the entry of `id` for an upload from `offset`, or answers why not.
  static std::variant<UploadClaim, Response> take(TransferState& transfer, const std::string& id,
                                                  std::uint64_t offset);

  UploadClaim(UploadClaim&& other) noexcept;
  UploadClaim& operator=(UploadClaim&&) = delete;
  /// Gives the entry back with `held`, unless the file is done.
  ~UploadClaim();

  TransferState& transfer() const { return *transfer_; }
  const std::string& id() const { return id_; }
  /// The file's declared size, as it was at the claim.
  std::uint64_t size() const { return size_; }
  /// The partial and final files are reached through their folder, held
  /// open from the start, never through their paths.
  const std::string& folder_name() const { return folder_name_; }
  const std::string& part_name() const { return part_name_; }
  const std::string& final_name() const { return final_name_; }

  HeldCount& held() { return held_; }
  const HeldCount& held() const { return held_; }

  /// The partial file is thrown away: the count starts again at 0, here and
  /// in the entry, so the next upload must name offset 0.
  void restart();
  /// The digest the complete file must have.
  std::string expected_sha256() const;
  /// Marks the file done under its final name and gives the entry back;
  /// answers the payload of its file-done event.
  nlohmann::json complete();

 private:
  UploadClaim(TransferState& transfer, std::string id, const FileEntry& entry);

  TransferState* transfer_;
  std::string id_;
  std::uint64_t size_;
  std::filesystem::path final_path_;
  std::string folder_name_;
  std::string part_name_;
  std::string final_name_;
  HeldCount held_;
  bool claimed_ = true;
};

}  // namespace kestrova::receiver
