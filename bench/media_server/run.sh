#!/usr/bin/env bash
# Benchmark, not a test: throughput, seek latency, CPU and memory of the media
# server against nginx (Debian package nginx-light), a server with byte
# ranges, on the same file, both measured with curl in one run. nginx runs
# unprivileged on 127.0.0.1 from a configuration this script writes (one
# worker, sendfile and tcp_nopush on, as a static server is usually set up).
# The file (2 GiB of random bytes by default) is made once in BENCH_DIR and
# read into the page cache first, so both servers read from memory and the
# servers, not the disk, are compared.
#
# Rounds alternate the servers, swapping which goes first every round; each
# round gives one ratio (media server / nginx) per figure, reported as
# min / median / max. CPU is the server process's user + system time per GiB
# sent; memory is sampled every 100 ms over the whole run.
#   SIZE_MB=2048  ROUNDS=5  SEEKS=50 (per round and server)  BENCH_DIR=/tmp/kestrova-media-bench
#   SERVE=path: another build of media_server_bench_serve to measure (an
#   older commit's, say) instead of this tree's
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
size_mb=${SIZE_MB:-2048}
rounds=${ROUNDS:-5}
seeks=${SEEKS:-50}
work=${BENCH_DIR:-/tmp/kestrova-media-bench}
mib=1048576
file="$work/match.mp4"
size=$((size_mb * mib))
command -v nginx >/dev/null || { echo "nginx is missing (Debian package nginx-light)" >&2; exit 1; }

mkdir -p "$work"
if [ ! -f "$file" ] || [ "$(stat -c %s "$file")" -ne "$size" ]; then
  echo "making a ${size_mb} MiB file in $file"
  head -c "$size" /dev/urandom >"$file"
fi
serve=${SERVE:-$root/build/bench/media_server/media_server_bench_serve}
[ -n "${SERVE:-}" ] || cmake --build "$root/build" --target media_server_bench_serve >/dev/null
cat "$file" >/dev/null

source "$root/bench/media_server/nginx.sh"
ngx="$work/nginx"
port=$(free_port)
write_nginx_conf "$ngx" "$port" "$work"

coproc SERVER { exec "$serve" "$file"; }
ours_pid=$SERVER_PID
read -r ours_url <&"${SERVER[0]}"
nginx -e "$ngx/logs/error.log" -p "$ngx" -c "$ngx/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
sampler_pid=
trap 'kill $nginx_pid $sampler_pid 2>/dev/null; exec {SERVER[1]}>&-; wait 2>/dev/null' EXIT
nginx_url="http://127.0.0.1:$port/match.mp4"
for _ in $(seq 1 100); do curl -sf -o /dev/null -r 0-0 "$nginx_url" && break || sleep 0.1; done
curl -sf -o /dev/null -r 0-0 "$nginx_url" || { echo "nginx did not start: $(cat "$ngx/logs/error.log")" >&2; exit 1; }

# The server's processes: nginx serves from its worker.
pids() { if [ "$1" = ours ]; then echo "$ours_pid"; else echo "$nginx_pid $(pgrep -P "$nginx_pid" | tr '\n' ' ')"; fi; }
url() { if [ "$1" = ours ]; then echo "$ours_url"; else echo "$nginx_url"; fi; }
# User + system seconds of the server's processes so far.
cpu_s() {
  local total=0 p
  for p in $(pids "$1"); do
    total=$((total + $(awk '{ print $14 + $15 }' "/proc/$p/stat")))
  done
  awk -v t="$total" -v hz="$(getconf CLK_TCK)" 'BEGIN { print t / hz }'
}
rss_kib() { local total=0 p; for p in $(pids "$1"); do total=$((total + $(awk '/^VmRSS/ { print $2 }' "/proc/$p/status"))); done; echo "$total"; }

# Memory over time, both servers, every 100 ms.
(while :; do echo "$(date +%s.%N) $(rss_kib ours) $(rss_kib nginx)"; sleep 0.1; done) >"$work/memory.txt" 2>/dev/null &
sampler_pid=$!

speed() { curl -s -o /dev/null -w '%{speed_download}\n' "$@" | awk '{ printf "%.0f", $1 / 1048576 }'; }
# (min / median / max) of a column of numbers.
spread() { sort -g | awk -v f="${1:-%.2f}" '{ v[NR] = $1 } END { printf f " / " f " / " f, v[1], v[int((NR + 1) / 2)], v[NR] }'; }
offsets() { python3 -c "import random; random.seed($2); [print(random.randrange(0, $size - $mib)) for _ in range($1)]"; }

half=$((size / 2))
quarter=$((size / 4))
declare -A results
record() { results[$1]+="$2 "; }  # key value
one_round() { # server round
  local s=$1 r=$2 u c0 c1 t0 t1 off
  u=$(url "$s")
  c0=$(cpu_s "$s")
  record "$s.whole" "$(speed "$u")"
  record "$s.range" "$(speed -r "$((half / 2))-$((half / 2 + 1024 * mib - 1))" "$u")"
  t0=$(date +%s%N)
  for q in 0 1 2 3; do curl -s -o /dev/null -r "$((q * quarter))-$((q * quarter + 512 * mib - 1))" "$u" & done
  wait $(jobs -p | grep -v -e "^$nginx_pid$" -e "^$sampler_pid$" -e "^$ours_pid$") 2>/dev/null || true
  t1=$(date +%s%N)
  record "$s.four" "$(awk -v ns=$((t1 - t0)) 'BEGIN { printf "%.0f", 2048 / (ns / 1e9) }')"
  c1=$(cpu_s "$s")
  # Sent: the whole file, 1 GiB and 4 x 512 MiB.
  record "$s.cpu" "$(awk -v a="$c0" -v b="$c1" -v gib="$(awk -v s="$size" 'BEGIN { print s / 1073741824 + 3 }')" 'BEGIN { printf "%.3f", (b - a) / gib }')"
  offsets "$seeks" "$r" | while read -r off; do
    curl -s -o /dev/null -r "$off-$((off + mib - 1))" -w '%{time_starttransfer} %{time_total}\n' "$u"
  done >"$work/seeks-$s-$r.txt"
  record "$s.first" "$(cut -d' ' -f1 "$work/seeks-$s-$r.txt" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] * 1000 }')"
  record "$s.read" "$(cut -d' ' -f2 "$work/seeks-$s-$r.txt" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] * 1000 }')"
  # The same seeks while another connection reads the file as fast as it
  # can, as when one grid tile seeks while another fills its buffer.
  curl -s -o /dev/null -o /dev/null -o /dev/null "$u" "$u" "$u" &
  local busy=$!
  offsets "$seeks" "$((r + 1000))" | while read -r off; do
    curl -s -o /dev/null -r "$off-$((off + mib - 1))" -w '%{time_starttransfer}\n' "$u"
  done >"$work/busy-seeks-$s-$r.txt"
  kill "$busy" 2>/dev/null || true  # a small file may be read whole already
  wait "$busy" 2>/dev/null || true
  record "$s.busy" "$(sort -g "$work/busy-seeks-$s-$r.txt" | awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] * 1000 }')"
}

load_before=$(cut -d' ' -f1 /proc/loadavg)
for r in $(seq 1 "$rounds"); do
  if ((r % 2)); then order="ours nginx"; else order="nginx ours"; fi
  for s in $order; do one_round "$s" "$r"; done
  echo "round $r done ($order), load $(cut -d' ' -f1 /proc/loadavg)" >&2
done
kill "$sampler_pid" 2>/dev/null; wait "$sampler_pid" 2>/dev/null || true; sampler_pid=

ratio_spread() { # figure: ours/nginx per round
  paste <(tr ' ' '\n' <<<"${results[ours.$1]}" | sed '/^$/d') <(tr ' ' '\n' <<<"${results[nginx.$1]}" | sed '/^$/d') |
    awk '{ print $1 / $2 }' | spread
}
row() { # label figure [decimals]
  printf '| %s | %s | %s | %s |\n' "$1" \
    "$(tr ' ' '\n' <<<"${results[ours.$2]}" | sed '/^$/d' | spread "%.${3:-0}f")" \
    "$(tr ' ' '\n' <<<"${results[nginx.$2]}" | sed '/^$/d' | spread "%.${3:-0}f")" "$(ratio_spread "$2")"
}

echo "file: ${size_mb} MiB, page cache warm; $rounds rounds, order swapped every round; $(nproc) cores;" \
  "load (1 min) $load_before -> $(cut -d' ' -f1 /proc/loadavg); nginx $(nginx -v 2>&1 | sed 's/.*nginx\///'), 1 worker"
echo
echo "| figure (min / median / max over rounds) | media server | nginx | ratio media server / nginx per round |"
echo "|---|---|---|---|"
row "whole file, one connection, MiB/s" whole
row "1 GiB range from the middle, MiB/s" range
row "four 512 MiB ranges at once, aggregate MiB/s" four
row "server CPU s per GiB sent" cpu 3
row "seek: first byte of 1 MiB at a random offset, median ms ($seeks per round)" first 2
row "seek: whole 1 MiB read, median ms" read 2
row "seek while another connection reads the whole file: first byte, median ms" busy 2
echo
# Memory samples: columns time, ours KiB, nginx KiB.
for col in 2 3; do
  name=$([ $col = 2 ] && echo "media server" || echo "nginx       ")
  echo "$name resident memory over the run (min / median / max of $(wc -l <"$work/memory.txt") samples, MiB):" \
    "$(awk -v c=$col '$c > 0 { print $c / 1024 }' "$work/memory.txt" | spread %.1f)"
done
echo "media server peak (VmHWM): $(awk '/VmHWM/ { printf "%.1f MiB", $2 / 1024 }' "/proc/$ours_pid/status")"
