#!/usr/bin/env bash
# Receiver memory under peers without the token that open every HTTP/2
# stream they are allowed (bench/receiver/tokenless_streams.py): CONNECTIONS
# connections over 127.0.0.2-5, each keeping its streams full of a session
# body without a length, for LIMIT seconds; ROUNDS rounds, each followed by
# 10 s of quiet. Meanwhile a phone at 127.0.0.9 opens a session once a second
# over each protocol. Reports the receiver's resident memory before, its peak
# in each round and 10 s after the round's connections closed, and how many
# of the phone's sessions were answered. Ends by itself.
# Goals: peak under 64 MiB; 10 s after, within 10 MiB of before.
#
# Usage: bench/receiver/tokenless.sh [work-folder] (default: a new folder under /tmp)
#   LIMIT=20         seconds each round's attack lasts
#   ROUNDS=3
#   CONNECTIONS=128
#   HEADER_BYTES=0   a field of this size in each request's head (up to the 64 KiB limit)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
limit=${LIMIT:-20}
rounds=${ROUNDS:-3}
connections=${CONNECTIONS:-128}
header_bytes=${HEADER_BYTES:-0}
work=${1:-$(mktemp -d /tmp/kestrova-bench-XXXXXX)}
mkdir -p "$work"

cmake --build "$root/build" --target kestrova-receiver-driver >/dev/null
driver="$root/build/src/commands/receiver/kestrova-receiver-driver"
source "$(dirname "$0")/common.sh"

rss() { awk '/VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$receiver_pid/status"; }
# Writes the highest resident size (MiB) seen into the file $1 until killed.
sample_peak() {
  local max=0 now
  while :; do
    now=$(awk '/VmRSS/ { print $2 }' "/proc/$receiver_pid/status")
    if ((now > max)); then
      max=$now
      awk -v k="$max" 'BEGIN { printf "%.1f\n", k / 1024 }' >"$1"
    fi
    sleep 0.1
  done
}
# "answered/asked" of session requests from 127.0.0.9, one a second, with curl's $1.
phone() {
  local asked=0 answered=0 end=$((SECONDS + limit)) code
  while ((SECONDS < end)); do
    asked=$((asked + 1))
    code=$(curl -s "$1" --interface 127.0.0.9 --max-time 5 -o /dev/null -w '%{http_code}' \
      -H 'Content-Type: application/json' --data "{\"token\":\"$token\"}" "$base/session" || true)
    [ "$code" = 200 ] && answered=$((answered + 1))
    sleep 1
  done
  echo "$answered/$asked"
}

start_receiver tokenless
sleep 1
before=$(rss)
echo "receiver resident before: $before MiB ($connections connections, $limit s a round," \
  "head padding $header_bytes bytes)"
for round in $(seq "$rounds"); do
  sample_peak "$work/peak" &
  sampler=$!
  phone --http1.1 >"$work/phone-http1" &
  phone1=$!
  phone --http2-prior-knowledge >"$work/phone-h2c" &
  phone2=$!
  attack=$(cd "$(dirname "$0")" && python3 tokenless_streams.py "$port" "$connections" 4 "$limit" "$header_bytes")
  wait "$phone1" "$phone2"
  kill "$sampler"
  wait "$sampler" 2>/dev/null || true
  sleep 10
  echo "round $round: peak $(cat "$work/peak") MiB (needs < 64), 10 s after $(rss) MiB (needs <= before + 10);" \
    "phone answered $(cat "$work/phone-http1") over HTTP/1.1, $(cat "$work/phone-h2c") over h2c"
  echo "         attack: $attack"
done
stop_receiver
