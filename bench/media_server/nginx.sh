#!/usr/bin/env bash
# Benchmark, not a test: the media server beside nginx (sendfile and
# tcp_nopush on, as a static server is usually set up) on one connection,
# for the whole file and for 1 GiB from the middle. Rounds alternate between
# the two servers, since other load on the machine moves single figures; the
# median ratio (ours / nginx) is the result.
#
# Usage: bench/media_server/nginx.sh
#   SIZE_MB=2048   size of the file (made once in BENCH_DIR, page cache warm)
#   ROUNDS=5       rounds per measurement
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
size_mb=${SIZE_MB:-2048}
rounds=${ROUNDS:-5}
work=${BENCH_DIR:-/tmp/kestrova-media-bench}
mib=1048576
file="$work/match.mp4"
size=$((size_mb * mib))
command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || { echo "nginx is missing (Debian package nginx-light)" >&2; exit 1; }
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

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
conf="$work/nginx"
mkdir -p "$conf"
cat >"$conf/nginx.conf" <<EOF
daemon off;
worker_processes 1;
pid $conf/nginx.pid;
error_log $conf/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $conf;
  proxy_temp_path $conf;
  fastcgi_temp_path $conf;
  uwsgi_temp_path $conf;
  scgi_temp_path $conf;
  sendfile on;
  tcp_nopush on;
  server {
    listen 127.0.0.1:$port;
    root $work;
  }
}
EOF
"$nginx_bin" -c "$conf/nginx.conf" -e "$conf/error.log" &
nginx_pid=$!
trap 'kill $nginx_pid 2>/dev/null; exec {SERVER[1]}>&-; wait 2>/dev/null' EXIT
nginx_url="http://127.0.0.1:$port/match.mp4"
for _ in $(seq 1 100); do curl -sf -o /dev/null -r 0-0 "$nginx_url" && break || sleep 0.1; done

nginx_worker=$(pgrep -P "$nginx_pid" | head -1)
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
cpu_ours=() cpu_nginx=()
# Prints the speed in bytes/s; adds the CPU seconds per GiB of the server and
# curl together (loopback bills receiving partly to the sender) to the array named $1.
speed() {
  local -n cpu=$1
  local pid=$2 t0 t1 out
  shift 2
  t0=$(ticks "$pid")
  out=$( { /usr/bin/time -f '%U %S' curl -s -o /dev/null -w '%{speed_download} %{size_download}\n' "$@"; } 2>&1)
  t1=$(ticks "$pid")
  cpu+=("$(awk -v a="$t0" -v b="$t1" -v hz="$hz" 'NR == 1 { s = $1; n = $2 } NR == 2 { c = $1 + $2 }
    END { printf "%.3f", ((b - a) / hz + c) / (n / 1073741824) }' <<<"$out")")
  head -1 <<<"$out" | cut -d' ' -f1
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
spread() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "min %s, median %s, max %s", v[1], v[int((NR + 1) / 2)], v[NR] }'; }

compare() { # label curl-arguments...
  local label=$1 ratios=() ours theirs
  cpu_ours=() cpu_nginx=()
  shift
  for ((round = 1; round <= rounds; round++)); do
    if ((round % 2)); then
      speed cpu_ours "$ours_pid" "$@" "$ours_url" >"$conf/s1"; speed cpu_nginx "$nginx_worker" "$@" "$nginx_url" >"$conf/s2"
    else
      speed cpu_nginx "$nginx_worker" "$@" "$nginx_url" >"$conf/s2"; speed cpu_ours "$ours_pid" "$@" "$ours_url" >"$conf/s1"
    fi
    ours=$(cat "$conf/s1") theirs=$(cat "$conf/s2")
    ratios+=("$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')")
    echo "  round $round: media server $(awk -v s="$ours" 'BEGIN { printf "%.0f", s / 1048576 }') MiB/s," \
      "nginx $(awk -v s="$theirs" 'BEGIN { printf "%.0f", s / 1048576 }') MiB/s, ratio ${ratios[-1]}"
  done
  echo "$label: ratio $(spread "${ratios[@]}")"
  echo "  CPU s per GiB, server + curl: media server $(spread "${cpu_ours[@]}"); nginx $(spread "${cpu_nginx[@]}")"
}

echo "file: ${size_mb} MiB, page cache warm, load: $(cut -d' ' -f1-3 /proc/loadavg)"
compare "whole file" 
half=$((size / 2))
compare "1 GiB range" -r "$((half / 2))-$((half / 2 + 1024 * mib - 1))"
echo "media server memory: resident $(awk '$1 == "VmRSS:" { printf "%.1f MiB", $2 / 1024 }' "/proc/$ours_pid/status")," \
  "peak $(awk '$1 == "VmHWM:" { printf "%.1f MiB", $2 / 1024 }' "/proc/$ours_pid/status")"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
