#pragma once
#include "crypto/kest_container.h"

namespace kestrova::crypto {

/// The key this build was configured with (see KESTROVA_MARK_FILE_KEY_FILE).
const MarkFileKey& build_mark_file_key();

}  // namespace kestrova::crypto
