#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace kestrova::receiver {

/// One announced file as the page sees it; `name` is already the safe name.
struct FileMeta {
  std::string id;
  std::string kind;
  std::string file_uuid;
  std::string name;
  std::uint64_t size = 0;
};

/// The compact object with the keys "file_uuid", "id", "kind", "name", "size".
nlohmann::json to_json(const FileMeta& meta);

}  // namespace kestrova::receiver
