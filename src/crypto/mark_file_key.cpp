/*
 * Returns a reference to one static key whose contents come from the build's included table.
 */
#include "crypto/mark_file_key.h"

namespace kestrova::crypto {

const MarkFileKey& build_mark_file_key() {
  static constexpr MarkFileKey key{
#include "mark_file_key.inc"
  };
  return key;
}

}  // namespace kestrova::crypto
