#!/usr/bin/env bash
# Benchmark, not a test: throughput, seek latency and memory of the media
# server against `python3 -m http.server` on the same file, both measured with
# curl in one run. The file (2 GiB of random bytes by default, SIZE_MB to
# change) is made once in BENCH_DIR and read into the page cache first, so
# both servers read from memory and the servers, not the disk, are compared.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
size_mb=${SIZE_MB:-2048}
work=${BENCH_DIR:-/tmp/kestrova-media-bench}
seeks=${SEEKS:-100}
mib=1048576
file="$work/match.mp4"
size=$((size_mb * mib))

mkdir -p "$work"
if [ ! -f "$file" ] || [ "$(stat -c %s "$file")" -ne "$size" ]; then
  echo "making a ${size_mb} MiB file in $file"
  head -c "$size" /dev/urandom >"$file"
fi
cmake --build "$root/build" --target media_server_bench_serve >/dev/null
cat "$file" >/dev/null

coproc SERVER { exec "$root/build/bench/media_server/media_server_bench_serve" "$file"; }
ours_pid=$SERVER_PID
read -r ours_url <&"${SERVER[0]}"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
(cd "$work" && exec python3 -m http.server --bind 127.0.0.1 "$port" >/dev/null 2>&1) &
py_pid=$!
trap 'kill $py_pid 2>/dev/null; exec {SERVER[1]}>&-; wait 2>/dev/null' EXIT
py_url="http://127.0.0.1:$port/match.mp4"
for _ in $(seq 1 100); do curl -sf -o /dev/null -r 0-0 "$py_url" && break || sleep 0.1; done

mb_per_s() { awk -v b="$1" 'BEGIN { printf "%.0f", b / 1048576 }'; }
# Best of three, in MiB/s.
throughput() {
  local best=0 s
  for _ in 1 2 3; do
    s=$(curl -s -o /dev/null -w '%{speed_download}' "$@")
    s=${s%.*}
    ((s > best)) && best=$s
  done
  mb_per_s "$best"
}
# Median and 95th percentile of a column of seconds, in milliseconds.
percentiles() { sort -n | awk '{ v[NR] = $1 } END { printf "median %.2f ms, p95 %.2f ms", v[int((NR + 1) / 2)] * 1000, v[int(NR * 0.95)] * 1000 }'; }
rss() { awk -v k="$2" '$1 == k":" { printf "%.1f MiB", $2 / 1024 }' "/proc/$1/status"; }
offsets() { python3 -c "import random; random.seed(7); [print(random.randrange(0, $size - $mib)) for _ in range($1)]"; }

echo "file: ${size_mb} MiB, page cache warm"
echo
echo "== whole file, one connection (best of 3)"
echo "media server : $(throughput "$ours_url") MiB/s"
echo "python http  : $(throughput "$py_url") MiB/s"

echo
echo "== range requests (best of 3)"
half=$((size / 2))
echo "media server, 1 GiB from the middle: $(throughput -r "$((half / 2))-$((half / 2 + 1024 * mib - 1))" "$ours_url") MiB/s"
echo "python http  : no Range support (answers 200 with the whole file from byte 0)"

echo
echo "== four ranges at once, 512 MiB each (aggregate)"
quarter=$((size / 4))
start=$(date +%s%N)
for q in 0 1 2 3; do
  curl -s -o /dev/null -r "$((q * quarter))-$((q * quarter + 512 * mib - 1))" "$ours_url" &
done
wait $(jobs -p | grep -v "^$py_pid$" | grep -v "^$ours_pid$") 2>/dev/null || true
end=$(date +%s%N)
echo "media server : $(awk -v ns=$((end - start)) 'BEGIN { printf "%.0f", 2048 / (ns / 1e9) }') MiB/s"

echo
echo "== seek: $seeks reads of 1 MiB at random offsets, one curl each (connect included)"
offsets "$seeks" | while read -r off; do
  curl -s -o /dev/null -r "$off-$((off + mib - 1))" -w '%{time_starttransfer} %{time_total}\n' "$ours_url"
done >"$work/seeks.txt"
echo "media server : first byte $(cut -d' ' -f1 "$work/seeks.txt" | percentiles); 1 MiB read $(cut -d' ' -f2 "$work/seeks.txt" | percentiles)"
# Without Range support, reaching offset X from python means reading X bytes first.
offsets 5 | while read -r off; do
  t0=$(date +%s%N)
  curl -s "$py_url" | head -c "$((off + mib))" >/dev/null || true
  t1=$(date +%s%N)
  awk -v ns=$((t1 - t0)) 'BEGIN { print ns / 1e9 }'
done >"$work/py-seeks.txt"
echo "python http  : 1 MiB at the offset $(percentiles <"$work/py-seeks.txt") (5 seeks; it streams from byte 0)"

echo
echo "== memory of the media server process"
echo "resident now: $(rss "$ours_pid" VmRSS), peak over the whole run: $(rss "$ours_pid" VmHWM) (file ${size_mb} MiB)"
echo "python http : resident $(rss "$py_pid" VmRSS), peak $(rss "$py_pid" VmHWM)"
