#!/usr/bin/env bash
# Memory under a trailer that never ends: one connection sends a chunked body
# and then trailer lines of 1,000 bytes without end, with no token, for at
# most SECONDS seconds. Reports how much it got to send, whether the receiver
# closed the connection, and the receiver's memory before and at its peak.
# It ends by itself.
#
# Usage: bench/receiver/trailers.sh [work-folder] (default: a new folder under /tmp)
#   SECONDS_LIMIT=5   longest time the sender goes on
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
limit=${SECONDS_LIMIT:-5}
work=${1:-$(mktemp -d /tmp/kestrova-bench-XXXXXX)}
mkdir -p "$work"

cmake --build "$root/build" --target kestrova-receiver-driver >/dev/null
driver="$root/build/src/commands/receiver/kestrova-receiver-driver"
source "$(dirname "$0")/common.sh"

start_receiver trailers
before=$(($(awk '/VmRSS/ { print $2 }' "/proc/$receiver_pid/status") / 1024))
python3 - "$port" "$limit" <<'PY'
import socket, sys, time
port, limit = int(sys.argv[1]), float(sys.argv[2])
s = socket.create_connection(("127.0.0.1", port))
s.sendall(b"POST /v1/session HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
          b"Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n")
line = b"T: " + b"t" * 995 + b"\r\n"
sent, closed, end = 0, False, time.monotonic() + limit
s.settimeout(0.5)
while time.monotonic() < end:
    try:
        s.sendall(line * 64)
        sent += len(line) * 64
    except (BrokenPipeError, ConnectionResetError, socket.timeout):
        closed = True
        break
answer = b""
try:
    s.settimeout(1)
    answer = s.recv(200)
except OSError:
    pass
status = answer.split(b" ")[1].decode() if answer.startswith(b"HTTP/1.1 ") else "none"
print(f"trailer bytes sent: {sent / 1048576:.1f} MiB; closed by the receiver: {closed}; answer: {status}")
PY
stop_receiver
echo "receiver memory: ${before} MiB at start, ${peak} MiB at peak"
