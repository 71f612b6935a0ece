#!/usr/bin/env bash
# Receiver benchmark over loopback: uploads of a large file with curl -T,
# each compared right away with `openssl dgst -sha256` of that file, then
# four uploads at once. Reports the speeds, their ratio and the receiver's
# peak memory; every upload must verify.
#
# Usage: bench/receiver/run.sh [work-folder] (default: a new folder under /tmp)
#   SIZE_MIB=1024   size of the file
#   ROUNDS=3        hash-then-upload pairs; the median ratio is the result,
#                   since other load on the machine moves single figures
#   PARALLEL_MIB=$SIZE_MIB   size of each of the four parallel files
# The work folder holds the source files and the receiver's data folder, so
# its file system is what the upload writes to (tmpfs shows the receiver's own
# cost; a disk adds the cost of syncing the file before its rename).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
size_mib=${SIZE_MIB:-1024}
rounds=${ROUNDS:-3}
parallel_mib=${PARALLEL_MIB:-$size_mib}
work=${1:-$(mktemp -d /tmp/kestrova-bench-XXXXXX)}
mkdir -p "$work"

cmake --build "$root/build" --target kestrova-receiver-driver >/dev/null
driver="$root/build/src/commands/receiver/kestrova-receiver-driver"

source "$(dirname "$0")/common.sh"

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

ratios=()
for round in $(seq "$rounds"); do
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
  ratio=$(awk -v u="$upload_s" -v h="$hash_s" 'BEGIN { printf "%.2f", h / u }')
  ratios+=("$ratio")
  echo "round $round: openssl sha256 $(mb_per_s "$bytes" "$hash_s") MiB/s, upload $(mb_per_s "$bytes" "$upload_s") MiB/s" \
    "(write + hash + sync + rename), ratio $ratio"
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

median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
echo "file system:       $(stat -f -c %T "$work")"
echo "file:              $size_mib MiB, $rounds rounds"
echo "median ratio:      $median (upload speed / hashing speed, needs >= 0.80)"
echo "4 parallel:        4 x $parallel_mib MiB in $parallel_s s, all verified"
echo "receiver peak RSS: ${peak} MiB (needs < 64)"
