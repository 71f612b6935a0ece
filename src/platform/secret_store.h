#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

/// A failure of the platform credential store, sorted by what it means for
/// the user: the store cannot be reached at all, or it answered with an error.
struct SecretStoreError {
  enum class Kind {
    unreachable,  ///< no store answers, or it is locked or has nowhere to keep the entry
    failure,      ///< the store answered and refused or failed
  };
  Kind kind;
  std::string message;  ///< the platform's own description
};

/// What a lookup found: the secret's bytes (not necessarily UTF-8), nothing
/// when no entry exists, or the error.
struct SecretLookup {
  std::optional<std::string> secret;
  std::optional<SecretStoreError> error;
};

/// The platform's credential store for one service, entries keyed by
/// account. Every call blocks until the store has answered; nothing is kept
/// between calls, and there is no fallback when the store is missing.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  /// Creates the entry, or replaces the secret of the one that exists.
  virtual std::optional<SecretStoreError> store(std::string_view account, std::string_view secret) = 0;
  virtual SecretLookup load(std::string_view account) = 0;
  /// Succeeds also when there is no such entry.
  virtual std::optional<SecretStoreError> remove(std::string_view account) = 0;
};

}  // namespace kestrova
