#!/usr/bin/env bash
# Runs the end-to-end suites against the given app binary inside a private
# D-Bus session with its own unlocked keyring and home, and a virtual display.
set -euo pipefail
app=$1
artifacts=$2
mkdir -p "$artifacts"
here=$(cd "$(dirname "$0")" && pwd)
export KESTROVA_E2E_APP=$app KESTROVA_E2E_ARTIFACTS=$artifacts
# A test that hangs fails on its own, under its own name, and the suites
# after it still run; the longest takes well under a minute.
exec "$here"/../support/with-keyring.sh xvfb-run -a -s "-screen 0 1280x800x24" \
  node --test --test-concurrency=1 --test-timeout=240000 "$here"/suites/*.test.mjs
