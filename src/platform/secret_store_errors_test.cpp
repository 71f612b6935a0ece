/*
 * Runs a table of error domains and codes through classify_secret_error, tagging each mismatch
 * with the case's description.
 */
#include "platform/secret_store_errors.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

namespace kestrova {
namespace {

TEST(SecretStoreErrors, TellAMissingStoreFromAFailingOne) {
  using K = SecretStoreError::Kind;
  struct Case {
    const char* what;
    GQuark domain;
    int code;
    K kind;
  };
  // Each domain is tried with both outcomes: G_IO_ERROR is unreachable except for
  // G_IO_ERROR_DBUS_ERROR, listed D-Bus codes are unreachable while FAILED and INVALID_ARGS fail,
  // and only two SECRET_ERROR codes count as unreachable.
  const std::vector<Case> cases{
      {"no session bus", G_IO_ERROR, G_IO_ERROR_NOT_FOUND, K::unreachable},
      {"bus cannot autolaunch", G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, K::unreachable},
      {"unnamed remote error", G_IO_ERROR, G_IO_ERROR_DBUS_ERROR, K::failure},
      {"no Secret Service on the bus", G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, K::unreachable},
      {"service not activatable", G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND, K::unreachable},
      {"no default collection object", G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, K::unreachable},
      {"service does not reply", G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY, K::unreachable},
      {"service fails a call", G_DBUS_ERROR, G_DBUS_ERROR_FAILED, K::failure},
      {"service rejects arguments", G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, K::failure},
      {"collection stays locked", SECRET_ERROR, SECRET_ERROR_IS_LOCKED, K::unreachable},
      {"no default collection", SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT, K::unreachable},
      {"protocol error", SECRET_ERROR, SECRET_ERROR_PROTOCOL, K::failure},
      {"unknown domain", g_quark_from_static_string("elsewhere"), 1, K::failure},
  };
  // Streaming the description into the failure message names the failing row without counting
  // entries.
  for (const auto& c : cases) EXPECT_EQ(classify_secret_error(c.domain, c.code), c.kind) << c.what;
}

}  // namespace
}  // namespace kestrova
