#!/usr/bin/env bash
# Runs the end-to-end suites against the given app binary inside a private
# D-Bus session with its own unlocked keyring and home, and a virtual display.
set -euo pipefail
app=$1
artifacts=$2
mkdir -p "$artifacts"
here=$(cd "$(dirname "$0")" && pwd)
export KESTROVA_E2E_APP=$app KESTROVA_E2E_ARTIFACTS=$artifacts
# Under Xvfb, GL is Mesa's software rasterizer (Debian 12's Mesa 22.3), which
# now and then crashes the web process (a segfault in swrast_dri.so) when
# WebKit's compositor, its Skia GPU painters and GStreamer's GL video sink
# draw from several threads at once, most often with four videos playing.
# The suites test the studio, not that driver: WebKit paints with the CPU and
# hands video frames over without GL here, leaving the compositor the one
# thread that uses GL.
export WEBKIT_SKIA_ENABLE_CPU_RENDERING=1 WEBKIT_GST_DISABLE_GL_SINK=1
# A test that hangs fails on its own, under its own name, and the suites
# after it still run; the longest takes well under a minute.
exec "$here"/../support/with-keyring.sh xvfb-run -a -s "-screen 0 1280x800x24" \
  node --test --test-concurrency=1 --test-timeout=240000 "$here"/suites/*.test.mjs
