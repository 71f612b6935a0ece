# Shared by the receiver benchmarks: functions only, which read `driver` (see choose_driver) and `work`.

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }
mb_per_s() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.0f", b / 1048576 / s }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
digest() { openssl dgst -sha256 -r "$1" | cut -d' ' -f1; }
make_file() { [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" = "$2" ] || openssl rand -out "$1" "$2"; }

# A receiver with an empty data folder; sets port, token, base and data.
start_receiver() {
  data="$work/data-$1"
  rm -rf "$data"
  coproc RECEIVER { exec "$driver" "$data"; }
  receiver_pid=$RECEIVER_PID
  read -r info <&"${RECEIVER[0]}"
  port=$(sed -E 's/.*"port":([0-9]+).*/\1/' <<<"$info")
  token=$(sed -E 's/.*"token":"([^"]+)".*/\1/' <<<"$info")
  base="http://127.0.0.1:$port/v1"
}

# Stops it; sets peak to its peak memory in MiB.
stop_receiver() {
  peak=$(($(awk '/VmHWM/ { print $2 }' "/proc/$receiver_pid/status") / 1024))
  eval "exec ${RECEIVER[1]}>&-"  # end of input stops the receiver
  wait "$receiver_pid" || true
}

fs_type() { stat -f -c %T "$1"; }
# MiB/s of writing a copy of file $1 into folder $2 and syncing it to its
# device, the floor under any upload that ends in a sync.
disk_speed() {
  local out="$2/dd-copy.bin" t0 s
  t0=$(now)
  dd if="$1" of="$out" bs=4M conv=fdatasync status=none
  s=$(seconds "$t0" "$(now)")
  rm -f "$out"
  mb_per_s "$(stat -c %s "$1")" "$s"
}
min_of() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b ? a : b) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# min / median / max of numbers
spread() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%s / %s / %s", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
# The benchmark's folders: the arguments, or one on tmpfs and one on disk.
work_folders() {
  if (($#)); then printf '%s\n' "$@"; return; fi
  mktemp -d /dev/shm/kestrova-bench-XXXXXX
  mktemp -d /var/tmp/kestrova-bench-XXXXXX
}
# Runs bench_folder on each work folder, with the load average before it in load_before.
each_folder() {
  local folder
  for folder in $(work_folders "$@"); do
    load_before=$(cut -d' ' -f1 /proc/loadavg)
    bench_folder "$folder"
    (($#)) || rm -rf "$folder"  # the default folders hold gigabytes, one of them in memory
  done
}
# The heading of a folder's summary and the two speeds an upload is held to.
folder_summary() {
  echo "== $work: file system $(fs_type "$work"), $size_mib MiB, $rounds rounds," \
    "load $load_before -> $(cut -d' ' -f1 /proc/loadavg), $(nproc) cores (min / median / max)"
  echo "openssl sha256 MiB/s:          $(spread "${hash_speeds[@]}")"
  echo "dd conv=fdatasync MiB/s:       $(spread "${disk_speeds[@]}")"
}

# Sets driver: the one named by DRIVER (e.g. a copy of an older build's), else
# this tree's, built first if needed.
choose_driver() {
  if [ -n "${DRIVER:-}" ]; then
    driver=$DRIVER
  else
    cmake --build "$root/build" --target kestrova-receiver-driver >/dev/null
    driver="$root/build/src/commands/receiver/kestrova-receiver-driver"
  fi
}

# Builds the receiver driver if needed and makes the upload's source file
# (random bytes, kept between runs of the same size) in the folder $1, $2 MiB:
# sets driver, src, bytes and expected (its SHA-256).
prepare_upload() {
  choose_driver
  src="$1/source.bin"
  bytes=$(($2 * 1048576))
  make_file "$src" "$bytes"
  cat "$src" >/dev/null
  expected=$(digest "$src")
}
