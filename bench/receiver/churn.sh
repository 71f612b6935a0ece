#!/usr/bin/env bash
# The phone's first request, sent late, under peers without the token that
# fill every place and reconnect as fast as they are pushed out
# (churning_peers.py): 250 addresses 127.0.1.1-250 holding one connection
# each; and the held requests of one address (127.0.0.2) and of four
# (127.0.0.2-5), 128 connections. Meanwhile the phone at 127.0.0.200
# (late_phone.py) opens a fresh connection TRIES times and sends its session
# DELAY ms after connecting, over the same protocol as the peers, each
# protocol in turn. Ends by itself.
# Goal: at least 39 of 40 answered for every delay up to 300 ms; the held
# requests of one or four addresses never keep the phone out (40/40).
#
# Usage: bench/receiver/churn.sh [work-folder] (default: a new folder under /tmp)
#   TRIES=40  DELAYS="0 60 100 300" (ms)
#   PORT and TOKEN: a receiver already running (the real app's, through
#   bench/receiver/churn.mjs) instead of the driver, started here
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here=$(cd "$(dirname "$0")" && pwd)
tries=${TRIES:-40}
delays=${DELAYS:-0 60 100 300}
work=${1:-$(mktemp -d /tmp/kestrova-bench-XXXXXX)}
mkdir -p "$work"
source "$here/common.sh"

if [ -n "${PORT:-}" ]; then
  port=$PORT
  token=$TOKEN
  against="the receiver on port $port"
else
  choose_driver
  start_receiver churn
  against="the driver"
fi
load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "against $against, $tries tries per delay, $(nproc) cores"
# name, first address, addresses, connections per address
while read -r name first addresses per_address; do
  for protocol in http1 h2c; do
    load_before=$(load)
    python3 "$here/churning_peers.py" "$port" "$protocol" "$first" "$addresses" "$per_address" 600 </dev/null \
      >"$work/peers" &
    peers=$!
    sleep 1  # every place taken, the reconnecting going on
    results=$(python3 "$here/late_phone.py" "$port" "$token" "$protocol" "$tries" $delays |
      python3 -c 'import json, sys
for line in sys.stdin:
    r = json.loads(line)
    print("%d ms: %d/%d (slowest %s ms)" % (r["delay_ms"], r["answered"], r["tries"], r["slowest_ms"]), end="; ")')
    kill -TERM "$peers"
    wait "$peers"
    echo "$name over $protocol: phone answered ${results%; }"
    echo "    peers: $(cat "$work/peers"); load $load_before -> $(load)"
  done
done <<'SCENARIOS'
250x1 127.0.1.1 250 1
1x128 127.0.0.2 1 128
4x32 127.0.0.2 4 32
SCENARIOS
[ -n "${PORT:-}" ] || stop_receiver
