#!/usr/bin/env bash
# What one upload costs the receiver, independent of other load on the
# machine: CPU seconds, context switches and futex calls per GiB, for one
# upload over HTTP/1.1 (curl), one over h2c in the protocol's default 16 KiB
# DATA frames (h2load) and one over h2c in frames as large as the receiver
# allows (large_frame_put.py, 1 MiB), and one of each protocol from a sender
# paced at about 80 MiB/s, the rate of a phone on Wi-Fi (curl --limit-rate;
# large_frame_put.py in 16 KiB frames), beside the CPU seconds
# `openssl dgst -sha256` spends on the same file. Every upload must verify.
# How often the sender's small frames, or its pauses, wake the receiver is
# much of what an upload costs, so each kind of sender is shown.
#
# Beside each it measures the floor (receiver_floor.cpp): the same sender into
# a program that only takes the bytes from the socket, hashes them and writes
# them to a file in the same folder, in one thread. It is measured both ways
# of reading: gathering a piece as the receiver does (a receive low watermark
# and a short wait) and every burst as it arrives; the floor of a kind of
# sender is the cheaper of the two medians, since a floor is the least any
# receiver must do. receiver/floor is what the receiver adds; floor/openssl
# what this machine's kernel costs on top of the hashing.
#
# Usage: bench/receiver/cost.sh [work-folder] (default: a new folder under /tmp)
#   SIZE_MIB=1024   size of the file
#   ROUNDS=3        uploads per transport; min, median and max are shown
#   TRANSPORTS="http1 http1-80MiBps h2c h2c-80MiBps h2c-1MiB-frames"   which to run
#   DRIVER=path     a receiver driver already built (e.g. a copy of an older one)
#   FLOOR=0         leave the floor out; FLOOR_BIN=path a floor already built
#   FLOOR_GATHER=1|0 measure the floor one way of reading only
#   FLOOR_READ, FLOOR_WAITALL, FLOOR_SLICE, FLOOR_WRITE_OUT, FLOOR_RCVBUF: see receiver_floor.cpp
# Context switches and CPU come from `perf stat`; futex calls, socket reads
# (recvfrom, recvmsg) and event-loop waits (epoll_wait) from a second upload under
# `strace -c -f`, which slows it, so only its counts are used. Counts do not
# move with the machine's load as CPU seconds do.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
size_mib=${SIZE_MIB:-1024}
rounds=${ROUNDS:-3}
work=${1:-$(mktemp -d /tmp/kestrova-bench-XXXXXX)}
mkdir -p "$work"
source "$(dirname "$0")/common.sh"
prepare_upload "$work" "$size_mib"
driver_bin=$driver
floor_bin=
if [ "${FLOOR:-1}" != 0 ]; then
  floor_bin=${FLOOR_BIN:-$root/build/bench/receiver/receiver_floor_bench}
  [ -n "${FLOOR_BIN:-}" ] || cmake --build "$root/build" --target receiver_floor_bench >/dev/null
fi
gib=$(awk -v b="$bytes" 'BEGIN { print b / 1073741824 }')
per_gib() { awk -v v="$1" -v g="$gib" 'BEGIN { printf "%.2f", v / g }'; }

upload() { # transport
  curl -sS -H 'Content-Type: application/json' -H "x-kest-token: $token" --data-binary \
    "{\"files\":[{\"id\":\"one\",\"kind\":\"video\",\"file_uuid\":\"bench\",\"name\":\"one.bin\",\"size\":$bytes,\"sha256\":\"$expected\"}]}" \
    "$base/manifest" >/dev/null
  case "$1" in
    http1) curl -sS --http1.1 -T "$src" -H "x-kest-token: $token" "$base/file/one?offset=0" >/dev/null ;;
    http1-80MiBps)
      curl -sS --http1.1 --limit-rate 80M -T "$src" -H "x-kest-token: $token" "$base/file/one?offset=0" >/dev/null ;;
    h2c)
      h2load -n 1 -c 1 -m 1 -d "$src" -H ':method: PUT' -H "x-kest-token: $token" "$base/file/one?offset=0" |
        grep -q "status codes: 1 2xx" || { echo "h2load upload failed" >&2; exit 1; } ;;
    h2c-1MiB-frames)
      "$(dirname "$0")/large_frame_put.py" "$port" "$token" "/v1/file/one?offset=0" "$src" >/dev/null ||
        { echo "large-frame upload failed" >&2; exit 1; } ;;
    h2c-80MiBps)
      "$(dirname "$0")/large_frame_put.py" "$port" "$token" "/v1/file/one?offset=0" "$src" \
        --frame-size 16384 --rate 80 >/dev/null || { echo "paced upload failed" >&2; exit 1; } ;;
  esac
  [ "$(digest "$data/media/bench/one.bin")" = "$expected" ] || { echo "upload differs" >&2; exit 1; }
}

# One upload under `$@` wrapping the receiver; its report lands in $work/report.
measured() { # program transport wrapper...
  local program=$1 transport=$2
  shift 2
  driver="$work/wrapped-driver"
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$*" "$program" >"$driver"
  chmod +x "$driver"
  start_receiver "$transport"
  upload "$transport"
  stop_receiver
}

hash_cpu=()
for ((round = 1; round <= rounds; round++)); do
  hash_cpu+=("$(per_gib "$( { /usr/bin/time -f '%U %S' openssl dgst -sha256 "$src" >/dev/null; } 2>&1 | awk '{ print $1 + $2 }')")")
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "min / median / max"
echo "openssl sha256 CPU s/GiB: $(spread "${hash_cpu[@]}")"
calls() { per_gib "$(awk -v name="$1" '$NF == name { print $4 }' "$work/report" | grep . || echo 0)" | cut -d. -f1; }
floor_ways=${FLOOR_GATHER:-1 0}
floor_name() { [ "$1" = 0 ] && echo "as it arrives" || echo "gathered"; }
for transport in ${TRANSPORTS:-http1 http1-80MiBps h2c h2c-80MiBps h2c-1MiB-frames}; do
  cpu=() switches=() futex=() reads=() waits=() seconds=() floor_cpu_1=() floor_cpu_0=() floor_switches_1=() floor_switches_0=()
  for ((round = 1; round <= rounds; round++)); do
    t0=$(now)
    measured "$driver_bin" "$transport" perf stat -x, -e task-clock,context-switches -o "$work/report"
    seconds+=("$(seconds "$t0" "$(now)")")
    cpu+=("$(per_gib "$(awk -F, '$3 == "task-clock" { print $1 / 1000 }' "$work/report")")")
    switches+=("$(per_gib "$(awk -F, '$3 == "context-switches" { print $1 }' "$work/report")" | cut -d. -f1)")
    if [ -n "$floor_bin" ]; then
      for way in $floor_ways; do
        FLOOR_GATHER=$way measured "$floor_bin" "$transport" perf stat -x, -e task-clock,context-switches -o "$work/report"
        declare -n way_cpu=floor_cpu_$way way_switches=floor_switches_$way
        way_cpu+=("$(per_gib "$(awk -F, '$3 == "task-clock" { print $1 / 1000 }' "$work/report")")")
        way_switches+=("$(per_gib "$(awk -F, '$3 == "context-switches" { print $1 }' "$work/report")" | cut -d. -f1)")
        unset -n way_cpu way_switches
      done
    fi
    measured "$driver_bin" "$transport" strace -c -f -e trace=futex,recvfrom,recvmsg,epoll_wait -o "$work/report"
    futex+=("$(calls futex)") reads+=("$(($(calls recvfrom) + $(calls recvmsg)))") waits+=("$(calls epoll_wait)")
  done
  echo "$transport receiver per GiB: CPU s $(spread "${cpu[@]}"); context switches $(spread "${switches[@]}");" \
    "futex calls $(spread "${futex[@]}"); socket reads $(spread "${reads[@]}"); epoll waits $(spread "${waits[@]}");" \
    "whole run s $(spread "${seconds[@]}")"
  hashing=$(median "${hash_cpu[@]}")
  if [ -n "$floor_bin" ]; then
    floor= floor_way=
    for way in $floor_ways; do
      declare -n way_cpu=floor_cpu_$way way_switches=floor_switches_$way
      echo "$transport floor per GiB, $(floor_name "$way"): CPU s $(spread "${way_cpu[@]}"); context switches $(spread "${way_switches[@]}")"
      if [ -z "$floor" ] || awk -v a="$(median "${way_cpu[@]}")" -v b="$floor" 'BEGIN { exit !(a < b) }'; then
        floor=$(median "${way_cpu[@]}") floor_way=$way
      fi
      unset -n way_cpu way_switches
    done
    echo "$transport floor (the cheaper median, $(floor_name "$floor_way")) $floor CPU s/GiB; medians: receiver/openssl" \
      "$(ratio "$(median "${cpu[@]}")" "$hashing"), receiver/floor $(ratio "$(median "${cpu[@]}")" "$floor")," \
      "floor/openssl $(ratio "$floor" "$hashing")"
  else
    echo "$transport median receiver/openssl $(ratio "$(median "${cpu[@]}")" "$hashing")"
  fi
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
