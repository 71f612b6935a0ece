#include "commands/receiver/protocol/part_resume.h"

namespace kestrova::receiver {
namespace {

using Verdict = ResumedPart::Verdict;

/// Whether the open partial file holds exactly the counted bytes, cutting
/// off any beyond them.
Verdict judge(const RecordingFolder& folder, const std::string& part_name, const PartFile& file,
              const HeldCount& held) {
  const auto now = file.identity();
  if (!now) return Verdict::failed;
  // Nothing counted: whatever the file holds goes.
  if (held.count == 0) return now->size == 0 || file.truncate(0) ? Verdict::ready : Verdict::failed;
  // Untouched since this receiver last wrote or read it: the counted bytes are there.
  if (held.identity == now) return Verdict::ready;
  // Something else changed it (or a request of ours that ended without a
  // word, leaving bytes beyond the count). The digest state vouches only
  // for the bytes that the phone sent, so they are read again.
  if (now->size < held.count) return Verdict::not_ours;
  const auto content = rehash_part_file(folder, part_name, held.count);
  if (!content || content->length != held.count || content->hasher.hex_digest() != held.hasher.hex_digest() ||
      !content->identity || content->identity != file.identity()) {
    return Verdict::not_ours;
  }
  return now->size == held.count || file.truncate(held.count) ? Verdict::ready : Verdict::failed;
}

}  // namespace

ResumedPart resume_part_file(const std::filesystem::path& media_dir, const std::string& folder_name,
                             const std::string& part_name, const HeldCount& held) {
  ResumedPart part;
  part.folder = RecordingFolder::open(media_dir, folder_name);
  if (!part.folder) return part;
  part.file = PartFile::open_for_append(*part.folder, part_name);
  if (!part.file) return part;
  part.verdict = judge(*part.folder, part_name, *part.file, held);
  return part;
}

bool cut_back_part_file(const PartFile& file, HeldCount& held) {
  if (!file.truncate(held.count)) return false;
  held.identity = file.stamp();
  return true;
}

}  // namespace kestrova::receiver
