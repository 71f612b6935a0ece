#!/usr/bin/env bash
# Receiver benchmark over HTTP/2 with prior knowledge (h2c), beside HTTP/1.1
# and `openssl dgst -sha256` of the same file, in one run: rounds of hashing
# the file and uploading it over each transport, then four uploads
# multiplexed on one h2c connection. Every upload must verify. Each upload
# gets a receiver process of its own, so each peak memory figure is that
# transport's.
#
# Usage: bench/receiver/h2c.sh [work-folder ...]
#   (default: one folder on tmpfs, /dev/shm, and one on disk, /var/tmp,
#   reported apart)
#   SIZE_MIB=1024       size of the file
#   ROUNDS=3            rounds of hashing, a `dd conv=fdatasync` copy and the
#                       uploads; ratios are reported as min / median / max,
#                       since other load on the machine moves single figures
#   PARALLEL_MIB=256    size of each of the four multiplexed files
#   DRIVER=path         a receiver driver already built (e.g. a copy of an older one)
# h2c uploads go through h2load (Debian package nghttp2-client): curl's own
# HTTP/2 upload spends more CPU than the receiver does, so with curl the
# figure would be curl's. The work folder's file system is what the uploads
# write to (tmpfs shows the receiver's own cost; a disk adds the sync before
# the rename). An upload cannot beat the slower of hashing and the disk, so
# the goal ratio is the upload speed over that slower one.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
size_mib=${SIZE_MIB:-1024}
rounds=${ROUNDS:-3}
parallel_mib=${PARALLEL_MIB:-256}
command -v h2load >/dev/null || { echo "h2load is missing (Debian package nghttp2-client)" >&2; exit 1; }

source "$(dirname "$0")/common.sh"
choose_driver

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

bench_folder() {
work=$1
mkdir -p "$work"
src="$work/source.bin"
bytes=$((size_mib * 1048576))
make_file "$src" "$bytes"
cat "$src" >/dev/null  # every reader takes it from the page cache
expected=$(digest "$src")
hash_speeds=() disk_speeds=() http1_ratios=() h2c_ratios=() http1_peaks=() h2c_peaks=()
for ((round = 1; round <= rounds; round++)); do
  disk_speed=$(disk_speed "$src" "$work")
  disk_speeds+=("$disk_speed")
  t0=$(now)
  digest "$src" >/dev/null
  hash_speed=$(mb_per_s "$bytes" "$(seconds "$t0" "$(now)")")
  hash_speeds+=("$hash_speed")
  floor=$(min_of "$hash_speed" "$disk_speed")

  start_receiver http1
  announce one:bench:one.bin
  t0=$(now)
  curl -sS --http1.1 -T "$src" -H "x-kest-token: $token" "$base/file/one?offset=0" >/dev/null
  speed=$(mb_per_s "$bytes" "$(seconds "$t0" "$(now)")")
  verify one bench one.bin
  stop_receiver
  http1_ratios+=("$(ratio "$speed" "$floor")")
  http1_peaks+=("$peak")

  start_receiver h2c
  announce one:bench:one.bin
  t0=$(now)
  h2c_upload "$src" "$base/file/one?offset=0"
  speed=$(mb_per_s "$bytes" "$(seconds "$t0" "$(now)")")
  verify one bench one.bin
  stop_receiver
  h2c_ratios+=("$(ratio "$speed" "$floor")")
  h2c_peaks+=("$peak")
  echo "round $round: openssl $hash_speed MiB/s, dd fdatasync $disk_speed MiB/s;" \
    "ratio to the slower: HTTP/1.1 ${http1_ratios[-1]}, h2c ${h2c_ratios[-1]}"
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
folder_summary
echo "HTTP/1.1 (curl), upload / slower of the two: $(spread "${http1_ratios[@]}"), peak RSS $(max "${http1_peaks[@]}") MiB"
echo "h2c (h2load), upload / slower of the two:    $(spread "${h2c_ratios[@]}") (needs >= 0.60), peak RSS $(max "${h2c_peaks[@]}") MiB (needs < 64)"
echo "h2c 4 multiplexed:  4 x $parallel_mib MiB in $multiplexed_s s, all verified, peak RSS $multiplexed_peak MiB"
echo
}

each_folder "$@"
