#!/usr/bin/env bash
# Benchmark, not a test: the system calls the media server makes per request,
# counted with `strace -f -c`, which unlike times does not depend on what else
# the machine runs. A client asks REQUESTS Range requests of 1 MiB at random
# offsets, one after another on one kept-alive connection, the way a player
# seeks; a second run with no request gives the server's fixed cost, which is
# taken off. nginx (Debian package nginx-light, one worker, sendfile and
# tcp_nopush on) answers the same requests for comparison.
#   REQUESTS=200  SIZE_MB=256  BENCH_DIR=/tmp/kestrova-media-syscalls
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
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
cmake --build "$root/build" --target media_server_bench_serve >/dev/null
cat "$file" >/dev/null

# Asks `count` 1 MiB ranges of the URL on one connection.
ask() { # url count
  python3 - "$1" "$2" "$size" <<'PY'
import http.client, random, sys, urllib.parse
url, count, size = urllib.parse.urlsplit(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
random.seed(1)
conn = http.client.HTTPConnection(url.hostname, url.port)
for _ in range(count):
    first = random.randrange(0, size - (1 << 20))
    conn.request("GET", url.path, headers={"Range": f"bytes={first}-{first + (1 << 20) - 1}"})
    answer = conn.getresponse()
    body = answer.read()
    if answer.status != 206 or len(body) != 1 << 20:
        sys.exit(f"unexpected answer {answer.status}, {len(body)} bytes")
conn.close()
PY
}

# "name count" lines of an `strace -c` summary (columns: % time, seconds,
# usecs/call, calls, errors when any, name).
calls_of() { awk '$NF ~ /^[a-z_0-9]+$/ && $NF != "total" && $4 ~ /^[0-9]+$/ { print $NF, $4 }' "$1"; }

# Per-call counts of one traced run of the media server: "name count" lines.
trace_ours() { # count
  local out="$work/strace-ours-$1.txt"
  coproc SERVER { exec strace -f -c -o "$out" "$root/build/bench/media_server/media_server_bench_serve" "$file"; }
  local pid=$SERVER_PID url
  read -r url <&"${SERVER[0]}"
  ask "$url" "$1"
  exec {SERVER[1]}>&-
  wait "$pid" 2>/dev/null || true
  calls_of "$out"
}

trace_nginx() { # count
  local ngx="$work/nginx" port out="$work/strace-nginx-$1.txt"
  rm -rf "$ngx"
  mkdir -p "$ngx/logs" "$ngx/tmp"
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cat >"$ngx/nginx.conf" <<CONF
worker_processes 1;
pid $ngx/nginx.pid;
error_log $ngx/logs/error.log;
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $ngx/tmp;
  proxy_temp_path $ngx/tmp;
  fastcgi_temp_path $ngx/tmp;
  uwsgi_temp_path $ngx/tmp;
  scgi_temp_path $ngx/tmp;
  types { video/mp4 mp4; }
  server {
    listen 127.0.0.1:$port;
    root $work;
  }
}
CONF
  nginx -e "$ngx/logs/error.log" -p "$ngx" -c "$ngx/nginx.conf" -g 'daemon off;' &
  local master=$!
  for _ in $(seq 1 100); do curl -sf -o /dev/null -r 0-0 "http://127.0.0.1:$port/match.mp4" && break || sleep 0.1; done
  local worker
  worker=$(pgrep -P "$master" | head -1)
  strace -c -o "$out" -p "$worker" &
  local tracer=$!
  sleep 0.5
  ask "http://127.0.0.1:$port/match.mp4" "$1"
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

ours=$(per_request "$(trace_ours 0)" "$(trace_ours "$requests")")
# nginx's worker is traced only while the requests run: nothing to take off.
theirs=$(per_request "" "$(trace_nginx "$requests")")
echo "system calls per 1 MiB Range request ($requests on one connection; load (1 min) $(cut -d' ' -f1 /proc/loadavg))"
echo
echo "| call | media server | nginx |"
echo "|---|---|---|"
join -a1 -a2 -e - -o 0,1.2,2.2 <(sort <<<"$ours") <(sort <<<"$theirs") | sort -k2 -gr | awk '{ printf "| %s | %s | %s |\n", $1, $2, $3 }'
printf '| total | %s | %s |\n' "$(awk '{ s += $2 } END { printf "%.1f", s }' <<<"$ours")" \
  "$(awk '{ s += $2 } END { printf "%.1f", s }' <<<"$theirs")"
