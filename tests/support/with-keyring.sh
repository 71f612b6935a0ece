#!/usr/bin/env bash
# Runs a command against a private, unlocked Secret Service: a throw-away
# home and D-Bus session with gnome-keyring-daemon, so no real keyring is
# read or written. Usage: with-keyring.sh COMMAND [ARGS...]
set -euo pipefail
if [ -z "${KESTROVA_KEYRING_SESSION:-}" ]; then
  exec env KESTROVA_KEYRING_SESSION=1 dbus-run-session -- "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
export XDG_RUNTIME_DIR=$home/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Unlocking at start creates the login keyring as the default collection;
# otherwise the daemon would ask for a password through a prompt nobody answers.
echo -n test-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null
# The daemon may claim the Secret Service name, and create the login
# keyring, only after it answered; a test that asked earlier would have D-Bus
# start a second, locked daemon, or find no default collection.
# NameHasOwner asks the bus, which never starts a service to answer.
has_owner() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"
}
login_unlocked() {
  dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets/collection/login \
    org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null |
    grep -q "boolean false"
}
for _ in $(seq 100); do
  has_owner && login_unlocked && break
  sleep 0.1
done
"$@"
