#!/usr/bin/env bash
# The phone's session beside peers without the token that keep the budget for
# bodies before the token full (bench/receiver/trickled_manifests.py: 90
# HTTP/1.1 connections from 127.0.0.2-4, each announcing 2 MiB - 1 and
# sending 200 bytes a second, reopened when cut). Meanwhile the phone at
# 127.0.0.9 sends POST /v1/session TRIES times over each protocol, with its
# length and without one (HTTP/1.1 chunked, h2c without content-length), a
# fresh connection each time, PAUSE seconds apart, so the tries span the
# peers' own cycle (a held body without the token is cut after 10 s). Reports answered/asked and the latency of each
# kind. Ends by itself.
# Goal: every session answered, in well under a second, however it is framed.
#
# Usage: bench/receiver/unsized.sh [work-folder] (default: a new folder under /tmp)
#   TRIES=10         sessions of each kind
#   PAUSE=1          seconds between two sessions
#   CONNECTIONS=90   peers without the token
#   DRIVER=...       another build's receiver driver (see common.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tries=${TRIES:-10}
pause=${PAUSE:-1}
connections=${CONNECTIONS:-90}
work=${1:-$(mktemp -d /tmp/kestrova-bench-XXXXXX)}
mkdir -p "$work"

source "$(dirname "$0")/common.sh"
choose_driver

# One session on a fresh connection: "<status> <seconds>". $1: curl's protocol
# option; $2: "length" or "none".
session() {
  local body="{\"token\":\"$token\"}" framing
  if [ "$2" = length ]; then
    framing=(--data "$body")
  else
    # A body from a pipe has no length: chunked over HTTP/1.1, none over h2c.
    framing=(-X POST -T - -H 'Expect:')
  fi
  printf '%s' "$body" | curl -s "$1" --interface 127.0.0.9 --max-time 30 -o /dev/null \
    -w '%{http_code} %{time_total}\n' -H 'Content-Type: application/json' "${framing[@]}" "$base/session" ||
    echo "000 30"
}

start_receiver unsized
load_before=$(cut -d' ' -f1 /proc/loadavg)
python3 "$(dirname "$0")/trickled_manifests.py" "$port" "$connections" 3 $((2 * 1048576 - 1)) 200 3600 \
  >"$work/attack.json" &
attack=$!
sleep 3  # the peers have taken the budget and wait for more
echo "receiver: $driver"
echo "peers without the token: $connections HTTP/1.1 connections from 3 addresses, 2 MiB - 1 announced, 200 bytes/s"
for protocol in --http1.1 --http2-prior-knowledge; do
  for framing in length none; do
    answered=0
    times=()
    for _ in $(seq "$tries"); do
      read -r code took < <(session "$protocol" "$framing")
      [ "$code" = 200 ] && answered=$((answered + 1))
      times+=("$(awk -v s="$took" 'BEGIN { printf "%.0f", s * 1000 }')")
      sleep "$pause"
    done
    printf '%-24s %-12s answered %2d/%d, ms min / median / max: %s\n' "$protocol" "$framing" \
      "$answered" "$tries" "$(spread "${times[@]}")"
  done
done
kill "$attack"
wait "$attack" || true
stop_receiver
echo "attack: $(cat "$work/attack.json")"
echo "load average $load_before -> $(cut -d' ' -f1 /proc/loadavg), $(nproc) cores; receiver peak RSS ${peak} MiB"
