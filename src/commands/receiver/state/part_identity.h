#pragma once
#include <sys/stat.h>

#include <cstdint>

namespace kestrova::receiver {

/// Which file a partial file is and when it last changed, as the file system
/// tells it without a byte being read. Two equal identities of one path at two
/// moments mean that nothing was written to it in between, provided that the
/// first was taken after the file's modification time was set back (see
/// `PartFile::stamp`): otherwise a write within the same clock tick as the
/// last one would leave the time as it was.
struct PartIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_s = 0;
  std::int64_t modified_ns = 0;
  /// Also set when someone puts the modification time back.
  std::int64_t changed_s = 0;
  std::int64_t changed_ns = 0;

  friend bool operator==(const PartIdentity&, const PartIdentity&) = default;
};

inline PartIdentity identity_of(const struct stat& st) {
  return {.device = static_cast<std::uint64_t>(st.st_dev),
          .inode = static_cast<std::uint64_t>(st.st_ino),
          .size = static_cast<std::uint64_t>(st.st_size),
          .modified_s = st.st_mtim.tv_sec,
          .modified_ns = st.st_mtim.tv_nsec,
          .changed_s = st.st_ctim.tv_sec,
          .changed_ns = st.st_ctim.tv_nsec};
}

}  // namespace kestrova::receiver
