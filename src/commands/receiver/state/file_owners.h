#pragma once
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kestrova::receiver {

/// Who may write a file: one announced id in one receiver's state. The state
/// counts because a stopped receiver's upload may still run beside the next
/// receiver, which knows nothing of it.
struct FileOwner {
  std::uint64_t state = 0;
  std::string id;

  friend bool operator==(const FileOwner&, const FileOwner&) = default;
};

/// Which announced file owns each final file and its partial file (the final
/// path followed by ".part"), for the whole process: receivers come and go,
/// the files on disk stay, and bytes of two files must never meet in one.
///
/// A final path is taken by its first claimant and stays with it until the
/// file is done; then another id may take it over. One file's partial file is
/// never another file's final file. Thread-safe; taken after a state's
/// `files_lock` when both are held.
class FileOwners {
 public:
  enum class Claim {
    refused,  ///< another file holds the path, or the same id is written elsewhere
    held,     ///< `owner` held it already
    taken,    ///< `owner` holds it now and did not before
  };

  /// Claims `final_path` for `owner` before anything of it is read or written.
  Claim claim(const std::filesystem::path& final_path, const FileOwner& owner);
  /// Records whether the owner's file is complete under its final name.
  void set_done(const std::filesystem::path& final_path, const FileOwner& owner, bool done);
  /// Whether `owner` holds `final_path` now; false once another file has
  /// taken the path over.
  bool holds(const std::filesystem::path& final_path, const FileOwner& owner);
  /// Lets go of a path that the owner no longer writes to.
  void release(const std::filesystem::path& final_path, const FileOwner& owner);

  /// Marks the owner's upload as running; false when the path is not the
  /// owner's or an upload of it runs already.
  bool start_writing(const std::filesystem::path& final_path, const FileOwner& owner);
  void stop_writing(const std::filesystem::path& final_path, const FileOwner& owner, bool done);

 private:
  struct Record {
    FileOwner owner;
    bool done = false;
    bool writing = false;
  };

  Record* find(const std::string& final_path);
  Record* owned(const std::filesystem::path& final_path, const FileOwner& owner);

  std::mutex lock_;
  std::unordered_map<std::string, Record> records_;
};

/// The process's owners, shared by every receiver.
FileOwners& process_file_owners();

/// A number no other receiver state of this process has.
std::uint64_t next_state_number();

}  // namespace kestrova::receiver
