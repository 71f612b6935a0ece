#!/usr/bin/env bash
# Receiver benchmark over loopback: uploads of a large file with curl -T,
# each beside `openssl dgst -sha256` of that file and a `dd conv=fdatasync`
# copy of it into the same folder, then four uploads at once. An upload
# writes, hashes and syncs the file, so it cannot beat the slower of hashing
# and the disk: the goal ratio is the upload speed over that slower one.
# Every upload must verify.
#
# Usage: bench/receiver/run.sh [work-folder ...]
#   (default: one folder on tmpfs, /dev/shm, and one on disk, /var/tmp,
#   reported apart: tmpfs shows the receiver's own cost, a disk adds the sync)
#   SIZE_MIB=1024   size of the file
#   ROUNDS=3        hash, dd and upload per round; the ratios are reported as
#                   min / median / max, since other load moves single figures
#   PARALLEL_MIB=$SIZE_MIB   size of each of the four parallel files
#   DRIVER=path     a receiver driver already built (e.g. a copy of an older one)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
size_mib=${SIZE_MIB:-1024}
rounds=${ROUNDS:-3}
parallel_mib=${PARALLEL_MIB:-$size_mib}

source "$(dirname "$0")/common.sh"
choose_driver

bench_folder() {
work=$1
mkdir -p "$work"
src="$work/source.bin"
bytes=$((size_mib * 1048576))
make_file "$src" "$bytes"
cat "$src" >/dev/null  # both sides read it from the page cache

expected=$(digest "$src")
start_receiver http1

manifest() {
  curl -sS -H 'Content-Type: application/json' -H "x-kest-token: $token" --data-binary "$1" "$base/manifest" >/dev/null
}
file_json() { # id name size sha
  printf '{"id":"%s","kind":"video","file_uuid":"bench","name":"%s","size":%s,"sha256":"%s"}' "$1" "$2" "$3" "$4"
}
upload() { # id file
  curl -sS -T "$2" -H "x-kest-token: $token" "$base/file/$1?offset=0"
}

hash_ratios=() disk_ratios=() goal_ratios=() hash_speeds=() disk_speeds=()
for round in $(seq "$rounds"); do
  disk=$(disk_speed "$src" "$work")
  t0=$(now)
  digest "$src" >/dev/null
  t1=$(now)
  manifest "{\"files\":[$(file_json "r$round" "r$round.bin" "$bytes" "$expected")]}"
  t2=$(now)
  answer=$(upload "r$round" "$src")
  t3=$(now)
  [ "$answer" = "{\"done\":true,\"offset\":$bytes}" ] || { echo "upload failed: $answer" >&2; exit 1; }
  [ "$(digest "$data/media/bench/r$round.bin")" = "$expected" ] || { echo "received file differs" >&2; exit 1; }
  rm -f "$data/media/bench/r$round.bin"
  hash_s=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
  upload_s=$(awk -v a="$t2" -v b="$t3" 'BEGIN { print b - a }')
  hash=$(mb_per_s "$bytes" "$hash_s")
  speed=$(mb_per_s "$bytes" "$upload_s")
  hash_speeds+=("$hash") disk_speeds+=("$disk")
  hash_ratios+=("$(ratio "$speed" "$hash")") disk_ratios+=("$(ratio "$speed" "$disk")")
  goal_ratios+=("$(ratio "$speed" "$(min_of "$hash" "$disk")")")
  echo "round $round: openssl sha256 $hash MiB/s, dd fdatasync $disk MiB/s, upload $speed MiB/s" \
    "(write + hash + sync + rename), ratio to the slower ${goal_ratios[-1]}"
done

# Four at once, each from its own file.
pbytes=$((parallel_mib * 1048576))
files=()
for i in 0 1 2 3; do
  f="$work/part$i.bin"
  [ "$(stat -c %s "$f" 2>/dev/null || echo 0)" = "$pbytes" ] || openssl rand -out "$f" "$pbytes"
  files+=("$(file_json "p$i" "p$i.bin" "$pbytes" "$(digest "$f")")")
done
manifest "{\"files\":[$(IFS=,; echo "${files[*]}")]}"
t4=$(now)
uploads=()
for i in 0 1 2 3; do
  upload "p$i" "$work/part$i.bin" >"$work/answer$i" &
  uploads+=($!)
done
wait "${uploads[@]}"
t5=$(now)
for i in 0 1 2 3; do
  [ "$(cat "$work/answer$i")" = "{\"done\":true,\"offset\":$pbytes}" ] || { echo "upload p$i failed" >&2; exit 1; }
  [ "$(digest "$data/media/bench/p$i.bin")" = "$(digest "$work/part$i.bin")" ] || { echo "p$i differs" >&2; exit 1; }
done
parallel_s=$(awk -v a="$t4" -v b="$t5" 'BEGIN { print b - a }')

stop_receiver

folder_summary
echo "upload / hashing:              $(spread "${hash_ratios[@]}")"
echo "upload / disk:                 $(spread "${disk_ratios[@]}")"
echo "upload / slower of the two:    $(spread "${goal_ratios[@]}") (needs >= 0.80)"
echo "4 parallel:                    4 x $parallel_mib MiB in $parallel_s s, all verified"
echo "receiver peak RSS:             ${peak} MiB (needs < 64)"
echo
}

each_folder "$@"
