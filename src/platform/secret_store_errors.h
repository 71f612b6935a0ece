#pragma once
#include <glib.h>

#include "platform/secret_store.h"

namespace kestrova {

/// Sorts an error of the Secret Service client (libsecret over D-Bus):
/// - unreachable: the session bus cannot be reached (G_IO_ERROR, except a
///   remote error the client has no name for); the bus answers that no
///   Secret Service runs or answers, or that it has no default collection
///   (G_DBUS_ERROR: service unknown, name has no owner, unknown object, no
///   reply, no server, disconnected, timeouts, spawn and access failures);
///   the collection is locked and stays so
///   (SECRET_ERROR_IS_LOCKED) or does not exist (SECRET_ERROR_NO_SUCH_OBJECT).
/// - failure: everything else, i.e. the service answered with an error.
SecretStoreError::Kind classify_secret_error(GQuark domain, int code);

}  // namespace kestrova
