#!/usr/bin/env bash
# Receiver benchmark over HTTP/2 with prior knowledge (h2c), beside HTTP/1.1
# and `openssl dgst -sha256` of the same file, in one run: rounds of hashing
# the file and uploading it over each transport, then four uploads
# multiplexed on one h2c connection. Every upload must verify. Each upload
# gets a receiver process of its own, so each peak memory figure is that
# transport's.
#
# Usage: bench/receiver/h2c.sh [work-folder] (default: a new folder under /tmp)
#   SIZE_MIB=1024       size of the file
#   ROUNDS=3            hash-then-upload rounds; the median ratios are the
#                       result, since other load on the machine moves single figures
#   PARALLEL_MIB=256    size of each of the four multiplexed files
# h2c uploads go through h2load (Debian package nghttp2-client): curl's own
# HTTP/2 upload spends more CPU than the receiver does, so with curl the
# figure would be curl's. The work folder's file system is what the uploads
# write to (tmpfs shows the receiver's own cost; a disk adds the sync before
# the rename).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
size_mib=${SIZE_MIB:-1024}
rounds=${ROUNDS:-3}
parallel_mib=${PARALLEL_MIB:-256}
work=${1:-$(mktemp -d /tmp/kestrova-bench-XXXXXX)}
mkdir -p "$work"
command -v h2load >/dev/null || { echo "h2load is missing (Debian package nghttp2-client)" >&2; exit 1; }

cmake --build "$root/build" --target kestrova-receiver-driver >/dev/null
driver="$root/build/src/commands/receiver/kestrova-receiver-driver"

source "$(dirname "$0")/common.sh"

announce() { # id:uuid:name ... (all of size $bytes and digest $expected)
  local files=() entry
  for entry in "$@"; do
    IFS=: read -r id uuid name <<<"$entry"
    files+=("$(printf '{"id":"%s","kind":"video","file_uuid":"%s","name":"%s","size":%s,"sha256":"%s"}' \
      "$id" "$uuid" "$name" "$bytes" "$expected")")
  done
  curl -sS -H 'Content-Type: application/json' -H "x-kest-token: $token" \
    --data-binary "{\"files\":[$(IFS=,; echo "${files[*]}")]}" "$base/manifest" >/dev/null
}
verify() { # id uuid name
  local answer
  answer=$(curl -sS -H "x-kest-token: $token" "$base/file/$1/offset")
  [ "$answer" = "{\"done\":true,\"offset\":$bytes}" ] || { echo "upload $1 not done: $answer" >&2; exit 1; }
  [ "$(digest "$data/media/$2/$3")" = "$expected" ] || { echo "upload $1 differs" >&2; exit 1; }
}
h2c_upload() { # file url...
  local file=$1 out
  shift
  out=$(h2load -n "$#" -c 1 -m "$#" -d "$file" -H ':method: PUT' -H "x-kest-token: $token" "$@")
  grep -q "status codes: $# 2xx" <<<"$out" || { echo "h2load: $out" >&2; exit 1; }
}

src="$work/source.bin"
bytes=$((size_mib * 1048576))
make_file "$src" "$bytes"
cat "$src" >/dev/null  # every reader takes it from the page cache
expected=$(digest "$src")
hash_speeds=() http1_ratios=() h2c_ratios=() http1_peaks=() h2c_peaks=()
for ((round = 1; round <= rounds; round++)); do
  t0=$(now)
  digest "$src" >/dev/null
  hash_speed=$(mb_per_s "$bytes" "$(seconds "$t0" "$(now)")")
  hash_speeds+=("$hash_speed")

  start_receiver http1
  announce one:bench:one.bin
  t0=$(now)
  curl -sS --http1.1 -T "$src" -H "x-kest-token: $token" "$base/file/one?offset=0" >/dev/null
  speed=$(mb_per_s "$bytes" "$(seconds "$t0" "$(now)")")
  verify one bench one.bin
  stop_receiver
  http1_ratios+=("$(awk -v u="$speed" -v h="$hash_speed" 'BEGIN { printf "%.2f", u / h }')")
  http1_peaks+=("$peak")

  start_receiver h2c
  announce one:bench:one.bin
  t0=$(now)
  h2c_upload "$src" "$base/file/one?offset=0"
  speed=$(mb_per_s "$bytes" "$(seconds "$t0" "$(now)")")
  verify one bench one.bin
  stop_receiver
  h2c_ratios+=("$(awk -v u="$speed" -v h="$hash_speed" 'BEGIN { printf "%.2f", u / h }')")
  h2c_peaks+=("$peak")
  echo "round $round: openssl $hash_speed MiB/s, HTTP/1.1 ratio ${http1_ratios[-1]}, h2c ratio ${h2c_ratios[-1]}"
done

# Four streams on one connection, each its own file of the same bytes.
psrc="$work/parallel.bin"
bytes=$((parallel_mib * 1048576))
make_file "$psrc" "$bytes"
expected=$(digest "$psrc")
start_receiver h2c-multiplexed
announce p0:m0:p.bin p1:m1:p.bin p2:m2:p.bin p3:m3:p.bin
t0=$(now)
h2c_upload "$psrc" "$base/file/p0?offset=0" "$base/file/p1?offset=0" "$base/file/p2?offset=0" "$base/file/p3?offset=0"
multiplexed_s=$(seconds "$t0" "$(now)")
for i in 0 1 2 3; do verify "p$i" "m$i" p.bin; done
stop_receiver
multiplexed_peak=$peak

max() { printf '%s\n' "$@" | sort -g | tail -1; }
echo "file system:        $(stat -f -c %T "$work")"
echo "file:               $size_mib MiB, $rounds rounds"
echo "openssl sha256:     $(median "${hash_speeds[@]}") MiB/s (median)"
echo "HTTP/1.1 (curl):    ratio $(median "${http1_ratios[@]}") (median), peak RSS $(max "${http1_peaks[@]}") MiB"
echo "h2c (h2load):       ratio $(median "${h2c_ratios[@]}") (median, needs >= 0.60), peak RSS $(max "${h2c_peaks[@]}") MiB (needs < 64)"
echo "h2c 4 multiplexed:  4 x $parallel_mib MiB in $multiplexed_s s, all verified, peak RSS $multiplexed_peak MiB"
