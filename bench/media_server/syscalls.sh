#!/usr/bin/env bash
# Benchmark, not a test: the system calls the media server makes per request,
# counted with `strace -f -c`, which unlike times does not depend on what else
# the machine runs. A client asks REQUESTS Range requests of 1 MiB at random
# offsets, one after another: first on one kept-alive connection, then each
# on a connection of its own, as the web view asks after a seek (it drops the
# connection of the range it was reading). A run with no request gives the
# server's fixed cost, which is taken off. nginx (Debian package nginx-light,
# one worker, sendfile and tcp_nopush on) answers the same requests for
# comparison.
#   REQUESTS=200  SIZE_MB=256  BENCH_DIR=/tmp/kestrova-media-syscalls
#   SERVE=path: another build of media_server_bench_serve to count instead
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/media_server/nginx.sh"
requests=${REQUESTS:-200}
size_mb=${SIZE_MB:-256}
work=${BENCH_DIR:-/tmp/kestrova-media-syscalls}
file="$work/match.mp4"
size=$((size_mb * 1048576))
command -v strace >/dev/null || { echo "strace is missing" >&2; exit 1; }

mkdir -p "$work"
if [ ! -f "$file" ] || [ "$(stat -c %s "$file")" -ne "$size" ]; then
  head -c "$size" /dev/urandom >"$file"
fi
serve=${SERVE:-$root/build/bench/media_server/media_server_bench_serve}
[ -n "${SERVE:-}" ] || cmake --build "$root/build" --target media_server_bench_serve >/dev/null
cat "$file" >/dev/null

# Asks `count` 1 MiB ranges of the URL, on one connection ("kept") or each
# on a connection of its own ("fresh").
ask() { # url count kept|fresh
  python3 - "$1" "$2" "$size" "$3" <<'PY'
import http.client, random, sys, urllib.parse
url, count, size, kept = urllib.parse.urlsplit(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "kept"
random.seed(1)
conn = None
for _ in range(count):
    conn = conn if kept and conn else http.client.HTTPConnection(url.hostname, url.port)
    first = random.randrange(0, size - (1 << 20))
    conn.request("GET", url.path, headers={"Range": f"bytes={first}-{first + (1 << 20) - 1}"})
    answer = conn.getresponse()
    body = answer.read()
    if answer.status != 206 or len(body) != 1 << 20:
        sys.exit(f"unexpected answer {answer.status}, {len(body)} bytes")
    if not kept:
        conn.close()
if conn:
    conn.close()
PY
}

# "name count" lines of an `strace -c` summary (columns: % time, seconds,
# usecs/call, calls, errors when any, name).
calls_of() { awk '$NF ~ /^[a-z_0-9]+$/ && $NF != "total" && $4 ~ /^[0-9]+$/ { print $NF, $4 }' "$1"; }

# Per-call counts of one traced run of the media server: "name count" lines.
trace_ours() { # count kept|fresh
  local out="$work/strace-ours-$1-$2.txt"
  coproc SERVER { exec strace -f -c -o "$out" "$serve" "$file"; }
  local pid=$SERVER_PID url
  read -r url <&"${SERVER[0]}"
  ask "$url" "$1" "$2"
  exec {SERVER[1]}>&-
  wait "$pid" 2>/dev/null || true
  calls_of "$out"
}

trace_nginx() { # count kept|fresh
  local ngx="$work/nginx" port out="$work/strace-nginx-$1-$2.txt"
  port=$(free_port)
  write_nginx_conf "$ngx" "$port" "$work"
  nginx -e "$ngx/logs/error.log" -p "$ngx" -c "$ngx/nginx.conf" -g 'daemon off;' &
  local master=$!
  for _ in $(seq 1 100); do curl -sf -o /dev/null -r 0-0 "http://127.0.0.1:$port/match.mp4" && break || sleep 0.1; done
  local worker
  worker=$(pgrep -P "$master" | head -1)
  strace -c -o "$out" -p "$worker" &
  local tracer=$!
  sleep 0.5
  ask "http://127.0.0.1:$port/match.mp4" "$1" "$2"
  kill -INT "$tracer"
  wait "$tracer" 2>/dev/null || true
  kill "$master"
  wait "$master" 2>/dev/null || true
  calls_of "$out"
}

per_request() { # base-counts counts: "name per-request" for calls made per request
  awk -v n="$requests" 'NR == FNR { base[$1] = $2; next } { d = ($2 - base[$1]) / n; if (d >= 0.05) printf "%s %.2f\n", $1, d }' \
    <(printf '%s\n' "$1") <(printf '%s\n' "$2") | sort -k2 -gr
}

for mode in kept fresh; do
  ours=$(per_request "$(trace_ours 0 "$mode")" "$(trace_ours "$requests" "$mode")")
  # nginx's worker is traced only while the requests run: nothing to take off.
  theirs=$(per_request "" "$(trace_nginx "$requests" "$mode")")
  if [ "$mode" = kept ]; then how="$requests on one connection"; else how="$requests, each on a connection of its own"; fi
  echo "system calls per 1 MiB Range request ($how; load (1 min) $(cut -d' ' -f1 /proc/loadavg))"
  echo
  echo "| call | media server | nginx |"
  echo "|---|---|---|"
  join -a1 -a2 -e - -o 0,1.2,2.2 <(sort <<<"$ours") <(sort <<<"$theirs") | sort -k2 -gr |
    awk '{ printf "| %s | %s | %s |\n", $1, $2, $3 }'
  printf '| total | %s | %s |\n\n' "$(awk '{ s += $2 } END { printf "%.1f", s }' <<<"$ours")" \
    "$(awk '{ s += $2 } END { printf "%.1f", s }' <<<"$theirs")"
done
