/*
 * Holds one record per final path behind one mutex: the owning state and id, whether the file is
 * done, and whether an upload writes it. claim checks the partial path on both sides before it
 * takes, keeps or hands over a record. start_writing and stop_writing bracket an upload, and
 * release drops a record only while nothing writes it. find and owned expect their caller to hold
 * the mutex.
 */
#include "commands/receiver/state/file_owners.h"

#include <atomic>
#include <string_view>

namespace kestrova::receiver {
namespace {

constexpr std::string_view kPartSuffix = ".part";

}  // namespace

FileOwners::Record* FileOwners::find(const std::string& final_path) {
  const auto it = records_.find(final_path);
  return it == records_.end() ? nullptr : &it->second;
}

// Compares both the state number and the id, so an upload of the same id from a stopped receiver's
// state is not the owner.
FileOwners::Record* FileOwners::owned(const std::filesystem::path& final_path, const FileOwner& owner) {
  Record* record = find(final_path.string());
  return record && record->owner == owner ? record : nullptr;
}

FileOwners::Claim FileOwners::claim(const std::filesystem::path& final_path, const FileOwner& owner) {
  const std::string path = final_path.string();
  std::lock_guard lock(lock_);

  // Our partial file is that file's final file: appending would change a
  // file that was verified, or one that another upload is about to finish.
  if (const Record* beside = find(path + std::string(kPartSuffix))) {
    if (beside->owner.id != owner.id || beside->writing) return Claim::refused;
  }
  // Our final file is that file's partial file, still in use while it is not done.
  if (path.ends_with(kPartSuffix)) {
    if (const Record* under = find(path.substr(0, path.size() - kPartSuffix.size()))) {
      if (!under->done && (under->owner.id != owner.id || under->writing)) return Claim::refused;
    }
  }

  Record* record = find(path);
  if (!record) {
    records_.emplace(path, Record{owner});
    return Claim::taken;
  }
  if (record->owner == owner) return Claim::held;
  if (record->writing) return Claim::refused;
  // Hand-over clears done and writing: if state 2 claims id "a" while state 1 holds it idle, state
  // 2 takes the path, and state 1's holds then returns false.
  if (record->owner.id != owner.id && !record->done) return Claim::refused;
  *record = Record{owner};
  return Claim::taken;
}

void FileOwners::set_done(const std::filesystem::path& final_path, const FileOwner& owner, bool done) {
  std::lock_guard lock(lock_);
  if (Record* record = owned(final_path, owner)) record->done = done;
}

bool FileOwners::holds(const std::filesystem::path& final_path, const FileOwner& owner) {
  std::lock_guard lock(lock_);
  return owned(final_path, owner) != nullptr;
}

void FileOwners::release(const std::filesystem::path& final_path, const FileOwner& owner) {
  std::lock_guard lock(lock_);
  const Record* record = owned(final_path, owner);
  // A running upload keeps its record, so a path is never freed in the middle of a write.
  if (record && !record->writing) records_.erase(final_path.string());
}

bool FileOwners::start_writing(const std::filesystem::path& final_path, const FileOwner& owner) {
  std::lock_guard lock(lock_);
  Record* record = owned(final_path, owner);
  if (!record || record->writing) return false;
  record->writing = true;
  return true;
}

void FileOwners::stop_writing(const std::filesystem::path& final_path, const FileOwner& owner, bool done) {
  std::lock_guard lock(lock_);
  if (Record* record = owned(final_path, owner)) {
    record->writing = false;
    record->done = done;
  }
}

FileOwners& process_file_owners() {
  static FileOwners owners;
  return owners;
}

// Starts at 1, so no state's number is the 0 of a default FileOwner; relaxed order is enough
// because only distinct values matter.
std::uint64_t next_state_number() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace kestrova::receiver
