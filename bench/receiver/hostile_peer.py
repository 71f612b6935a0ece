#!/usr/bin/env python3
"""A peer without a token that tries to make the receiver hold memory: over
HTTP/2 (prior knowledge), CONNECTIONS connections each open STREAMS POST
/v1/manifest streams and send BODY bytes on each, honouring flow control,
without ever ending a stream; beside them one HTTP/2 stream and one HTTP/1.1
request trickle their body a byte every TRICKLE seconds. Runs until LIMIT
seconds passed, then prints one line of JSON: the body bytes the receiver
let through, and after how many seconds each trickle was cut (null: never).

Usage: hostile_peer.py PORT [CONNECTIONS STREAMS BODY TRICKLE LIMIT]
"""
import asyncio
import json
import struct
import sys
import time

PREFACE = b"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"
DATA, HEADERS, RST_STREAM, SETTINGS, GOAWAY, WINDOW_UPDATE = 0x0, 0x1, 0x3, 0x4, 0x7, 0x8
END_STREAM, END_HEADERS, ACK = 0x1, 0x4, 0x1
DEFAULT_WINDOW = 65535
MAX_FRAME = 16384


def frame(kind, flags, stream, payload=b""):
    return struct.pack(">I", len(payload))[1:] + bytes([kind, flags]) + struct.pack(">I", stream) + payload


def literal(name, value):
    # Literal field without indexing, new name, no Huffman; every length < 127.
    return b"\x00" + bytes([len(name)]) + name + bytes([len(value)]) + value


def request_head(length):
    return b"".join(literal(n, v) for n, v in [
        (b":method", b"POST"), (b":scheme", b"http"), (b":authority", b"127.0.0.1"), (b":path", b"/v1/manifest"),
        (b"content-type", b"application/json"), (b"content-length", str(length).encode())])


class Connection:
    """One HTTP/2 connection whose streams send what flow control allows."""

    def __init__(self, reader, writer):
        self.reader, self.writer = reader, writer
        self.connection_window = DEFAULT_WINDOW
        self.initial_window = DEFAULT_WINDOW
        self.streams = {}  # id -> [window, bytes left to send]
        self.closed = {}   # id -> seconds since start when the stream ended
        self.sent = 0
        self.credit = asyncio.Event()
        self.ended = False

    async def read_frames(self, started):
        try:
            while True:
                head = await self.reader.readexactly(9)
                length = int.from_bytes(head[:3], "big")
                kind, flags = head[3], head[4]
                stream = int.from_bytes(head[5:9], "big") & 0x7FFFFFFF
                payload = await self.reader.readexactly(length)
                if kind == SETTINGS and not flags & ACK:
                    for i in range(0, len(payload), 6):
                        key, value = struct.unpack(">HI", payload[i:i + 6])
                        if key == 4:
                            for s in self.streams.values():
                                s[0] += value - self.initial_window
                            self.initial_window = value
                    self.writer.write(frame(SETTINGS, ACK, 0))
                elif kind == WINDOW_UPDATE:
                    increment = int.from_bytes(payload, "big") & 0x7FFFFFFF
                    if stream == 0:
                        self.connection_window += increment
                    elif stream in self.streams:
                        self.streams[stream][0] += increment
                elif kind in (RST_STREAM, HEADERS) or (kind == DATA and flags & END_STREAM):
                    if stream and stream not in self.closed:
                        self.closed[stream] = time.monotonic() - started
                        self.streams.pop(stream, None)
                elif kind == GOAWAY:
                    break
                self.credit.set()
        except (asyncio.IncompleteReadError, ConnectionError):
            pass
        self.ended = True
        self.credit.set()

    async def send(self, deadline):
        while not self.ended and time.monotonic() < deadline:
            progressed = False
            for stream, state in list(self.streams.items()):
                n = min(state[0], state[1], self.connection_window, MAX_FRAME)
                if n > 0:
                    self.writer.write(frame(DATA, 0, stream, b" " * n))
                    state[0] -= n
                    state[1] -= n
                    self.connection_window -= n
                    self.sent += n
                    progressed = True
            await self.writer.drain()
            if not progressed:
                self.credit.clear()
                try:
                    await asyncio.wait_for(self.credit.wait(), max(0.0, deadline - time.monotonic()))
                except asyncio.TimeoutError:
                    pass


async def open_h2(port):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    writer.write(PREFACE + frame(SETTINGS, 0, 0))
    return Connection(reader, writer)


async def flood(port, streams, body, deadline, started):
    c = await open_h2(port)
    reading = asyncio.create_task(c.read_frames(started))
    for i in range(streams):
        stream = 1 + 2 * i
        c.writer.write(frame(HEADERS, END_HEADERS, stream, request_head(2 * 1024 * 1024)))
        c.streams[stream] = [c.initial_window, body]
    await c.send(deadline)
    c.writer.close()
    reading.cancel()
    return c.sent


async def trickle_h2(port, pause, deadline, started):
    c = await open_h2(port)
    reading = asyncio.create_task(c.read_frames(started))
    c.writer.write(frame(HEADERS, END_HEADERS, 1, request_head(1000)))
    while 1 not in c.closed and not c.ended and time.monotonic() < deadline:
        c.writer.write(frame(DATA, 0, 1, b" "))
        await c.writer.drain()
        try:
            await asyncio.wait_for(c.credit.wait(), pause)
        except asyncio.TimeoutError:
            pass
        c.credit.clear()
    c.writer.close()
    reading.cancel()
    return c.closed.get(1)


async def trickle_http1(port, pause, deadline, started):
    reader, writer = await asyncio.open_connection("127.0.0.1", port)
    writer.write(b"POST /v1/manifest HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                 b"Content-Length: 1000\r\n\r\n")
    while time.monotonic() < deadline:
        try:
            writer.write(b" ")
            await writer.drain()
            got = await asyncio.wait_for(reader.read(4096), pause)
            if got == b"" or got.startswith(b"HTTP/1.1 4"):
                return time.monotonic() - started
        except asyncio.TimeoutError:
            pass
        except ConnectionError:
            return time.monotonic() - started
    writer.close()
    return None


async def main():
    port = int(sys.argv[1])
    connections, streams, body, pause, limit = (int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]),
                                               float(sys.argv[5]), float(sys.argv[6])) if len(sys.argv) > 6 \
        else (4, 100, 2034237, 2.0, 45.0)
    started = time.monotonic()
    deadline = started + limit
    results = await asyncio.gather(
        *[flood(port, streams, body, deadline, started) for _ in range(connections)],
        trickle_h2(port, pause, deadline, started), trickle_http1(port, pause, deadline, started))
    print(json.dumps({"flood_bytes_sent": sum(results[:connections]), "h2_trickle_cut_after_s": results[-2],
                      "http1_trickle_cut_after_s": results[-1]}))


if __name__ == "__main__":
    asyncio.run(main())
