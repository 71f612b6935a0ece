#include "platform/secret_store_libsecret.h"

#include <memory>

#include "platform/secret_store_errors.h"

namespace kestrova {
namespace {

struct Unref {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
  void operator()(SecretService* s) const { g_object_unref(s); }
  void operator()(SecretValue* v) const { secret_value_unref(v); }
  void operator()(GError* e) const { g_error_free(e); }
};
template <class T>
using Owned = std::unique_ptr<T, Unref>;

SecretStoreError to_error(GError* raw) {
  Owned<GError> error(raw);
  // Remote errors arrive as "GDBus.Error:name: text"; the text is what tells.
  if (g_dbus_error_is_remote_error(error.get())) g_dbus_error_strip_remote_error(error.get());
  return {classify_secret_error(error->domain, error->code), error->message ? error->message : "unknown error"};
}

/// The session's Secret Service, with a session for passing secrets opened.
Owned<SecretService> connect(GError** error) {
  return Owned<SecretService>(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, error));
}

}  // namespace

LibsecretStore::LibsecretStore(std::string service) : service_(std::move(service)), schema_{} {
  // Entries are matched by service and account alone, so an entry written
  // under another schema name for the same pair is found too.
  schema_.name = service_.c_str();
  schema_.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
  schema_.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
  schema_.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
}

GHashTable* LibsecretStore::attributes_of(const std::string& account) const {
  return secret_attributes_build(&schema_, "service", service_.c_str(), "account", account.c_str(), nullptr);
}

std::optional<SecretStoreError> LibsecretStore::store(std::string_view account, std::string_view secret) {
  GError* error = nullptr;
  auto service = connect(&error);
  if (!service) return to_error(error);
  const std::string name(account);
  Owned<GHashTable> attributes(attributes_of(name));
  Owned<SecretValue> value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  const std::string label = service_ + ": " + name;
  // Storing replaces the secret of an entry with the same attributes.
  if (!secret_service_store_sync(service.get(), &schema_, attributes.get(), SECRET_COLLECTION_DEFAULT,
                                 label.c_str(), value.get(), nullptr, &error)) {
    return to_error(error);
  }
  return std::nullopt;
}

SecretLookup LibsecretStore::load(std::string_view account) {
  GError* error = nullptr;
  auto service = connect(&error);
  if (!service) return {std::nullopt, to_error(error)};
  const std::string name(account);
  Owned<GHashTable> attributes(attributes_of(name));
  Owned<SecretValue> value(secret_service_lookup_sync(service.get(), &schema_, attributes.get(), nullptr, &error));
  if (error) return {std::nullopt, to_error(error)};
  if (!value) return {};
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  return {std::string(bytes ? bytes : "", bytes ? length : 0), std::nullopt};
}

std::optional<SecretStoreError> LibsecretStore::remove(std::string_view account) {
  GError* error = nullptr;
  auto service = connect(&error);
  if (!service) return to_error(error);
  const std::string name(account);
  Owned<GHashTable> attributes(attributes_of(name));
  // False without an error means nothing matched, which is no failure here.
  secret_service_clear_sync(service.get(), &schema_, attributes.get(), nullptr, &error);
  if (error) return to_error(error);
  return std::nullopt;
}

}  // namespace kestrova
