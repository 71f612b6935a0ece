# Shared by the receiver benchmarks; sourced with `driver` and `work` set.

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
