#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "command/reply.h"
#include "platform/secret_store.h"

namespace kestrova::commands {

/// Opening an entry needs a key; an empty one fails before the store is asked.
std::optional<Reply> refuse_empty_key(std::string_view key);

/// The text after "<what failed>: " for a failure of the store.
std::string store_error_detail(const SecretStoreError& error);

}  // namespace kestrova::commands
