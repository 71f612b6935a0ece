#!/usr/bin/env bash
# Runs a command on a private virtual display inside a private D-Bus session,
# with a throw-away home so toolkit settings and recent-file lists stay out of
# the user's. Xvfb picks a free display number itself, so several of these
# can run at once. Usage: with-display.sh COMMAND [ARGS...]
set -euo pipefail
if [ -z "${KESTROVA_DISPLAY_SESSION:-}" ]; then
  exec env KESTROVA_DISPLAY_SESSION=1 dbus-run-session -- "$0" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi
home=$(mktemp -d)
xvfb=
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null; rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config XDG_CACHE_HOME=$home/cache
export GSETTINGS_BACKEND=memory GTK_USE_PORTAL=0 NO_AT_BRIDGE=1
mkfifo "$home/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$home/display" 2>"$home/xvfb.log" &
xvfb=$!
read -r number <"$home/display" || { cat "$home/xvfb.log" >&2; exit 1; }
export DISPLAY=":$number"
"$@"
