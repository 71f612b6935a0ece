#!/usr/bin/env python3
"""The phone, slow to speak: from 127.0.0.200, TRIES times for each delay,
opens a fresh connection, waits DELAY ms (a phone on Wi-Fi sends its first
byte a round trip or more after the handshake), then sends its POST
/v1/session with the token, over HTTP/1.1 or h2c (prior knowledge, the
preface sent after the delay too), and waits up to 5 s for the answer.
Prints one line of JSON per delay: tries answered 200, and the slowest
answer in ms after the request went out.

Usage: late_phone.py PORT TOKEN PROTOCOL TRIES DELAY_MS...
"""
import json
import socket
import sys
import time

from hostile_peer import DATA, END_HEADERS, END_STREAM, HEADERS, PREFACE, SETTINGS, frame, literal

ADDRESS = "127.0.0.200"
ANSWER_LIMIT = 5.0
STATUS_200 = 0x88  # HPACK: static table entry 8, ":status: 200"


def request(protocol, port, token):
    body = json.dumps({"token": token}).encode()
    if protocol == "http1":
        return (b"POST /v1/session HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json\r\n"
                b"Content-Length: %d\r\n\r\n" % (port, len(body))) + body
    block = b"".join(literal(n, v) for n, v in [
        (b":method", b"POST"), (b":scheme", b"http"), (b":authority", b"127.0.0.1"), (b":path", b"/v1/session"),
        (b"content-type", b"application/json"), (b"content-length", str(len(body)).encode())])
    return PREFACE + frame(SETTINGS, 0, 0) + frame(HEADERS, END_HEADERS, 1, block) + frame(DATA, END_STREAM, 1, body)


def read_exactly(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data


def answered_http1(sock):
    line = b""
    while b"\r\n" not in line:
        chunk = sock.recv(4096)
        if not chunk:
            return False
        line += chunk
    return line.split(b" ", 2)[1] == b"200"


def answered_h2c(sock):
    while True:
        head = read_exactly(sock, 9)
        length = int.from_bytes(head[:3], "big")
        kind, stream = head[3], int.from_bytes(head[5:9], "big") & 0x7FFFFFFF
        payload = read_exactly(sock, length)
        if kind == HEADERS and stream == 1:
            return payload[:1] == bytes([STATUS_200])


def one_try(protocol, port, data, delay):
    """ms from sending to the 200, or None."""
    sock = socket.socket()
    try:
        sock.bind((ADDRESS, 0))
        sock.connect(("127.0.0.1", port))
        time.sleep(delay / 1000)
        sock.settimeout(ANSWER_LIMIT)
        sent = time.monotonic()
        sock.sendall(data)
        ok = answered_http1(sock) if protocol == "http1" else answered_h2c(sock)
        return (time.monotonic() - sent) * 1000 if ok else None
    except OSError:  # closed, reset or too slow
        return None
    finally:
        sock.close()


def main():
    port, token, protocol, tries = int(sys.argv[1]), sys.argv[2], sys.argv[3], int(sys.argv[4])
    data = request(protocol, port, token)
    for delay in (int(d) for d in sys.argv[5:]):
        times = [one_try(protocol, port, data, delay) for _ in range(tries)]
        done = [t for t in times if t is not None]
        print(json.dumps({"delay_ms": delay, "answered": len(done), "tries": tries,
                          "slowest_ms": round(max(done), 1) if done else None}), flush=True)


if __name__ == "__main__":
    main()
