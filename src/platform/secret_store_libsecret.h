#pragma once
#include <libsecret/secret.h>

#include <string>

#include "platform/secret_store.h"

namespace kestrova {

/// The Secret Service (GNOME Keyring, KWallet) through libsecret. It talks
/// to the service over D-Bus only: libsecret's file backend for sandboxes is
/// never used, so secrets never land in a file of the studio's own.
class LibsecretStore final : public SecretStore {
 public:
  /// `service` is stored as the "service" attribute of every entry; the
  /// account as "account".
  explicit LibsecretStore(std::string service);
  LibsecretStore(const LibsecretStore&) = delete;
  LibsecretStore& operator=(const LibsecretStore&) = delete;

  std::optional<SecretStoreError> store(std::string_view account, std::string_view secret) override;
  SecretLookup load(std::string_view account) override;
  std::optional<SecretStoreError> remove(std::string_view account) override;

 private:
  GHashTable* attributes_of(const std::string& account) const;

  std::string service_;
  SecretSchema schema_;
};

}  // namespace kestrova
