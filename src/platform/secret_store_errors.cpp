/*
 * Sorts libsecret and D-Bus errors into an unreachable store or a failing one by domain and code;
 * bus_cannot_reach_service lists the D-Bus codes meaning no Secret Service could be reached or
 * started.
 */
#include "platform/secret_store_errors.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

namespace kestrova {
namespace {

// Covers unknown or unowned names, broken or timed-out connections, denied access and every
// failure to spawn the service.
bool bus_cannot_reach_service(int code) {
  switch (code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_UNKNOWN_OBJECT:  // the default collection is missing
    case G_DBUS_ERROR_NO_REPLY:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_DISCONNECTED:
    case G_DBUS_ERROR_TIMEOUT:
    case G_DBUS_ERROR_TIMED_OUT:
    case G_DBUS_ERROR_NO_NETWORK:
    case G_DBUS_ERROR_BAD_ADDRESS:
    case G_DBUS_ERROR_ACCESS_DENIED:
    case G_DBUS_ERROR_AUTH_FAILED:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FORK_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
    case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
    case G_DBUS_ERROR_SPAWN_FILE_INVALID:
    case G_DBUS_ERROR_SPAWN_NO_MEMORY:
      return true;
    default:
      return false;
  }
}

}  // namespace

SecretStoreError::Kind classify_secret_error(GQuark domain, int code) {
  using Kind = SecretStoreError::Kind;
  // Any G_IO_ERROR means the bus was not reached, except G_IO_ERROR_DBUS_ERROR, a remote reply the
  // client has no name for, which counts as the service answering.
  if (domain == G_IO_ERROR) return code == G_IO_ERROR_DBUS_ERROR ? Kind::failure : Kind::unreachable;
  if (domain == G_DBUS_ERROR) return bus_cannot_reach_service(code) ? Kind::unreachable : Kind::failure;
  if (domain == SECRET_ERROR && (code == SECRET_ERROR_IS_LOCKED || code == SECRET_ERROR_NO_SUCH_OBJECT)) {
    return Kind::unreachable;
  }
  // Any other domain, and every other SECRET_ERROR code, counts as a failure.
  return Kind::failure;
}

}  // namespace kestrova
