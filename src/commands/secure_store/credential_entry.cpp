/*
 * Shared checks for the secret-store commands: refuse_empty_key yields a failure Reply only when
 * the key is empty, and store_error_detail picks the message prefix from the error's kind.
 */
#include "commands/secure_store/credential_entry.h"

namespace kestrova::commands {

std::optional<Reply> refuse_empty_key(std::string_view key) {
  if (!key.empty()) return std::nullopt;
  return Reply::failure("打开凭证条目失败: Attribute user is invalid: cannot be empty");
}

std::string store_error_detail(const SecretStoreError& error) {
  switch (error.kind) {
    case SecretStoreError::Kind::unreachable: return "Couldn't access platform secure storage: " + error.message;
    case SecretStoreError::Kind::failure: break;
  }
  return "Platform secure storage failure: " + error.message;
}

}  // namespace kestrova::commands
