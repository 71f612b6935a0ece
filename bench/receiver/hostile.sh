#!/usr/bin/env bash
# Receiver under a peer without a token that tries to make it hold memory
# (bench/receiver/hostile_peer.py): 4 HTTP/2 connections x 100 streams, each
# sending 1.94 MiB of a manifest body and never ending it, plus a body
# trickled a byte every 2 s over each protocol. Meanwhile a real upload runs
# on a connection of its own. Reports the upload's speed alone and under the
# attack, when each trickle was cut, and the receiver's peak memory. Ends by
# itself: the attack stops after LIMIT seconds.
#
# Usage: bench/receiver/hostile.sh [work-folder] (default: a new folder under /tmp)
#   SIZE_MIB=512   size of the uploaded file
#   LIMIT=45       seconds the attack lasts (a held body without the token must be
#                  whole within 10 s)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
size_mib=${SIZE_MIB:-512}
limit=${LIMIT:-45}
work=${1:-$(mktemp -d /tmp/kestrova-bench-XXXXXX)}
mkdir -p "$work"

source "$(dirname "$0")/common.sh"
prepare_upload "$work" "$size_mib"

start_receiver hostile
upload() { # id -> MiB/s
  curl -sS -H 'Content-Type: application/json' -H "x-kest-token: $token" --data-binary \
    "{\"files\":[{\"id\":\"$1\",\"kind\":\"video\",\"file_uuid\":\"bench\",\"name\":\"$1.bin\",\"size\":$bytes,\"sha256\":\"$expected\"}]}" \
    "$base/manifest" >/dev/null
  local t0 answer
  t0=$(now)
  answer=$(curl -sS --http1.1 -T "$src" -H "x-kest-token: $token" "$base/file/$1?offset=0")
  [ "$answer" = "{\"done\":true,\"offset\":$bytes}" ] || { echo "upload $1 failed: $answer" >&2; exit 1; }
  mb_per_s "$bytes" "$(seconds "$t0" "$(now)")"
  rm -f "$data/media/bench/$1.bin"
}

alone=$(upload alone)
python3 "$(dirname "$0")/hostile_peer.py" "$port" 4 100 2034237 2 "$limit" >"$work/attack.json" &
attack=$!
sleep 5  # the attack has taken what the receiver lets it have
attacked=$(upload attacked)
wait "$attack"
stop_receiver

echo "file system:            $(stat -f -c %T "$work")"
echo "upload alone:           $alone MiB/s ($size_mib MiB, HTTP/1.1)"
echo "upload under attack:    $attacked MiB/s"
echo "attack:                 $(cat "$work/attack.json")"
echo "                        (trickles, without the token, must be cut after about 10 s)"
echo "receiver peak RSS:      ${peak} MiB (needs < 64)"
