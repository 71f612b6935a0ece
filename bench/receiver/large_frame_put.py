#!/usr/bin/python3
"""One upload over HTTP/2 with prior knowledge (h2c) from a client that sends
DATA frames as large as the receiver allows (its SETTINGS_MAX_FRAME_SIZE),
where h2load keeps to the protocol's 16 KiB default. Honours flow control;
prints the answer's status and body, and exits 1 unless the status is 200.
It can also keep to smaller frames and to a rate, as a phone on Wi-Fi sends.

The system interpreter, for the Debian package python3-h2.

Usage: large_frame_put.py PORT TOKEN PATH FILE [--frame-size BYTES] [--rate MIB_PER_S]
"""
import argparse
import socket
import sys
import time

import h2.config
import h2.connection
import h2.events

READ_SIZE = 4 << 20


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("token")
    parser.add_argument("path")
    parser.add_argument("source")
    parser.add_argument("--frame-size", type=int, default=0, help="at most this many bytes per DATA frame")
    parser.add_argument("--rate", type=float, default=0, help="MiB/s at most, on average")
    args = parser.parse_args()
    port, token, path, source = args.port, args.token, args.path, args.source
    rate = args.rate * 1048576
    sock = socket.create_connection(("127.0.0.1", port))
    conn = h2.connection.H2Connection(h2.config.H2Configuration(client_side=True))
    conn.initiate_connection()
    stream = conn.get_next_available_stream_id()
    conn.send_headers(stream, [(":method", "PUT"), (":scheme", "http"), (":authority", f"127.0.0.1:{port}"),
                               (":path", path), ("x-kest-token", token)])
    sock.sendall(conn.data_to_send())

    answer = {"status": None, "body": b"", "ended": False}

    def take_input():
        data = sock.recv(1 << 20)
        if not data:
            answer["ended"] = True
            return
        for event in conn.receive_data(data):
            if isinstance(event, h2.events.ResponseReceived):
                answer["status"] = dict(event.headers).get(b":status")
            elif isinstance(event, h2.events.DataReceived):
                answer["body"] += event.data
                conn.acknowledge_received_data(event.flow_controlled_length, event.stream_id)
            elif isinstance(event, (h2.events.StreamEnded, h2.events.StreamReset)):
                answer["ended"] = True
        sock.sendall(conn.data_to_send())

    with open(source, "rb") as file:
        pending = memoryview(b"")
        sent = 0
        started = time.monotonic()
        while not answer["ended"]:
            if rate:
                ahead = sent / rate - (time.monotonic() - started)
                if ahead > 0.001:
                    time.sleep(ahead)
            room = min(conn.local_flow_control_window(stream), conn.max_outbound_frame_size)
            if args.frame_size:
                room = min(room, args.frame_size)
            if room <= 0:
                take_input()  # the receiver's settings and window updates
                continue
            if not pending:
                pending = memoryview(file.read(READ_SIZE))
                if not pending:
                    conn.end_stream(stream)
                    sock.sendall(conn.data_to_send())
                    break
            size = min(room, len(pending))
            conn.send_data(stream, pending[:size].tobytes())
            pending = pending[size:]
            sent += size
            sock.sendall(conn.data_to_send())
    while not answer["ended"]:
        take_input()
    print(answer["status"].decode() if answer["status"] else "none", answer["body"].decode(errors="replace"))
    sys.exit(0 if answer["status"] == b"200" else 1)


if __name__ == "__main__":
    main()
