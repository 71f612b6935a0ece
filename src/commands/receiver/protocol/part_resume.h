#pragma once
// Blocking file work of the upload route; run it on the runtime's blocking
// pool, never on a worker.

#include <filesystem>
#include <optional>
#include <string>

#include "commands/receiver/protocol/part_file.h"
#include "commands/receiver/protocol/recording_folder.h"
#include "commands/receiver/protocol/upload_claim.h"

namespace kestrova::receiver {

/// What an upload finds of its partial file before it appends to it.
struct ResumedPart {
  enum class Verdict {
    failed,    ///< the folder or the file could not be opened, read or cut back
    ready,     ///< it holds exactly the counted bytes: the upload appends from there
    not_ours,  ///< the counted bytes are no longer on the disk as the phone sent them
  };
  Verdict verdict = Verdict::failed;
  std::optional<RecordingFolder> folder;
  std::optional<PartFile> file;  ///< open for appending whenever it could be opened
};

/// Opens the partial file `part_name` in the recording's folder
/// `folder_name` to append after the `held.count` bytes that the digest
/// state covers. The next bytes go at the file's end and the digest state
/// vouches only for bytes the phone sent, so the file goes on only while it
/// holds exactly those bytes: a file untouched since the receiver left it
/// (`held.identity`) does; one changed since is read again; bytes beyond the
/// count are cut off.
ResumedPart resume_part_file(const std::filesystem::path& media_dir, const std::string& folder_name,
                             const std::string& part_name, const HeldCount& held);

/// After an upload failed part-way: cuts the partial file back to the
/// `held.count` bytes the digest state covers, or the next upload would
/// append at the wrong place, and keeps in `held.identity` what that upload
/// must find to go on without reading it again. False when it cannot be cut
/// back: then the file can only start over.
bool cut_back_part_file(const PartFile& file, HeldCount& held);

}  // namespace kestrova::receiver
