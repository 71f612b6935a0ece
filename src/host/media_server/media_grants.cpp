/*
 * Keeps grants in one map behind a shared mutex: allow holds it alone and writes two keys, while
 * file_for shares it with other readers.
 */
#include "host/media_server/media_grants.h"

#include <mutex>

namespace kestrova {

void MediaGrants::allow(std::string_view rebuilt, std::string_view canonical) {
  std::unique_lock lock(mutex_);
  files_.insert_or_assign(std::string(rebuilt), std::string(canonical));
  // The canonical text maps to itself, so it can be asked for as well as the rebuilt one.
  files_.insert_or_assign(std::string(canonical), std::string(canonical));
}

std::optional<std::string> MediaGrants::file_for(std::string_view requested) const {
  std::shared_lock lock(mutex_);
  const auto it = files_.find(requested);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

}  // namespace kestrova
