/*
 * Serializes a FileMeta as a JSON object with one key per field, named as the field.
 */
#include "commands/receiver/state/file_meta.h"

namespace kestrova::receiver {

nlohmann::json to_json(const FileMeta& meta) {
  return {{"file_uuid", meta.file_uuid}, {"id", meta.id}, {"kind", meta.kind}, {"name", meta.name},
          {"size", meta.size}};
}

}  // namespace kestrova::receiver
