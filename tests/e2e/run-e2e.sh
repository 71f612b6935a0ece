#!/usr/bin/env bash
# Runs end-to-end suites against the given app binary inside a private D-Bus
# session with its own unlocked keyring and home, and a virtual display of
# their own, so several runs of this script can go on at once.
# Usage: run-e2e.sh APP ARTIFACTS [SUITE_FILE...]; with no suite file, all of them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${KESTROVA_E2E_SESSION:-}" ]; then
  exec env KESTROVA_E2E_SESSION=1 "$here"/../support/with-keyring.sh "$0" "$@"
fi
app=$1
artifacts=$2
shift 2
(($#)) || set -- "$here"/suites/*.test.mjs
mkdir -p "$artifacts"
export KESTROVA_E2E_APP=$app KESTROVA_E2E_ARTIFACTS=$artifacts
# The virtual machine has no sound device and no sound server, so
# GStreamer's automatic audio output tries every sink it has in turn. JACK's
# client library, asked by several players at once with no JACK server, now
# and then crashes the web process (a segfault in libjack.so); a machine with
# sound stops at its first sink and never reaches it. The players then fall
# back to a silent sink, as they do when JACK merely fails.
export GST_PLUGIN_FEATURE_RANK=jackaudiosink:NONE
# Xvfb takes the first free display number itself and writes it to us, so
# runs started at the same moment never reach for the same display.
fifo=$(mktemp -u)
mkfifo "$fifo"
xvfb=
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null; rm -f "$fifo" "$fifo.log"' EXIT
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" 2>"$fifo.log" &
xvfb=$!
read -r number <"$fifo" || { cat "$fifo.log" >&2; exit 1; }
export DISPLAY=":$number"
# Node's runner bounds each suite file as a whole with --test-timeout, not
# each test (a test that hangs fails its file, and the files after it still
# run). Every wait inside a test has its own limit and names what it waited
# for, so this bound only catches what those miss: the longest suite takes a
# few minutes with three suites sharing two busy cores, and this leaves it
# room four times over.
node --test --test-concurrency=1 --test-timeout=1200000 "$@"
