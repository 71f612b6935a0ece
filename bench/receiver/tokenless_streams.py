#!/usr/bin/env python3
"""Peers without the token that make the receiver hold what HTTP/2 lets
them: CONNECTIONS connections, spread over ADDRESSES loopback addresses from
127.0.0.2 on, each keep as many POST /v1/session streams open as the
receiver allows, without a content-length, sending every byte flow control
lets through and never ending one; a stream that closes is replaced at once.
HEADER_BYTES pads each request's head with a field of that size. Runs
SECONDS seconds, closes every connection, and prints one line of JSON: the
body bytes the receiver let through, the streams opened and refused, and the
connections it closed.

Usage: tokenless_streams.py PORT [CONNECTIONS ADDRESSES SECONDS HEADER_BYTES]
"""
import asyncio
import json
import logging
import struct
import sys
import time

from hostile_peer import (ACK, DATA, END_HEADERS, GOAWAY, HEADERS, MAX_FRAME, PREFACE, RST_STREAM, SETTINGS,
                          WINDOW_UPDATE, frame)

CONTINUATION = 0x9
REFUSED_STREAM = 0x7
DEFAULT_WINDOW = 65535


def integer(value, prefix_bits, first=0):
    """An HPACK integer with a prefix of `prefix_bits` bits."""
    limit = (1 << prefix_bits) - 1
    if value < limit:
        return bytes([first | value])
    out = [first | limit]
    value -= limit
    while value >= 128:
        out.append(value % 128 + 128)
        value //= 128
    out.append(value)
    return bytes(out)


def literal(name, value):
    # Literal field without indexing, new name, no Huffman.
    return b"\x00" + integer(len(name), 7) + name + integer(len(value), 7) + value


def session_head(padding):
    fields = [(b":method", b"POST"), (b":scheme", b"http"), (b":authority", b"127.0.0.1"),
              (b":path", b"/v1/session"), (b"content-type", b"application/json")]
    if padding:
        fields.append((b"x-pad", b"p" * padding))
    return b"".join(literal(n, v) for n, v in fields)


def head_frames(stream, block):
    """HEADERS, and CONTINUATION for what does not fit one frame."""
    parts = [block[i:i + MAX_FRAME] for i in range(0, len(block), MAX_FRAME)] or [b""]
    out = b""
    for i, part in enumerate(parts):
        last = i == len(parts) - 1
        out += frame(HEADERS if i == 0 else CONTINUATION, END_HEADERS if last else 0, stream, part)
    return out


class Flood:
    """One connection that keeps its allowed streams open and full."""

    def __init__(self, reader, writer, head):
        self.reader, self.writer, self.head = reader, writer, head
        self.max_streams = 100  # until the receiver's SETTINGS say otherwise
        self.connection_window = DEFAULT_WINDOW
        self.initial_window = DEFAULT_WINDOW
        self.streams = {}  # id -> window left
        self.next_stream = 1
        self.sent = self.opened = self.refused = 0
        self.credit = asyncio.Event()
        self.ended = False

    async def read_frames(self):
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
                        if key == 3:
                            self.max_streams = value
                        elif key == 4:
                            for s in self.streams:
                                self.streams[s] += value - self.initial_window
                            self.initial_window = value
                    self.writer.write(frame(SETTINGS, ACK, 0))
                elif kind == WINDOW_UPDATE:
                    increment = int.from_bytes(payload, "big") & 0x7FFFFFFF
                    if stream == 0:
                        self.connection_window += increment
                    elif stream in self.streams:
                        self.streams[stream] += increment
                elif kind in (RST_STREAM, HEADERS) and stream in self.streams:
                    # An answer or a reset: either way the stream is done.
                    if kind == RST_STREAM and int.from_bytes(payload[:4], "big") == REFUSED_STREAM:
                        self.refused += 1
                    del self.streams[stream]
                elif kind == GOAWAY:
                    break
                self.credit.set()
        except (asyncio.IncompleteReadError, ConnectionError):
            pass
        self.ended = True
        self.credit.set()

    def open_streams(self):
        while len(self.streams) < self.max_streams and self.next_stream < 2**31 - 1:
            self.writer.write(head_frames(self.next_stream, self.head))
            self.streams[self.next_stream] = self.initial_window
            self.next_stream += 2
            self.opened += 1

    async def run(self, deadline):
        while not self.ended and not self.writer.is_closing() and time.monotonic() < deadline:
            self.open_streams()
            for stream, window in list(self.streams.items()):
                n = min(window, self.connection_window, MAX_FRAME)
                if n > 0:
                    self.writer.write(frame(DATA, 0, stream, b" " * n))
                    self.streams[stream] -= n
                    self.connection_window -= n
                    self.sent += n
            try:
                await self.writer.drain()
            except ConnectionError:
                break
            self.credit.clear()
            try:
                await asyncio.wait_for(self.credit.wait(), max(0.0, deadline - time.monotonic()))
            except asyncio.TimeoutError:
                pass


async def flood(port, address, head, deadline):
    reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=(address, 0))
    writer.write(PREFACE + frame(SETTINGS, 0, 0))
    c = Flood(reader, writer, head)
    reading = asyncio.create_task(c.read_frames())
    await c.run(deadline)
    closed_by_receiver = c.ended
    writer.close()
    reading.cancel()
    return c.sent, c.opened, c.refused, closed_by_receiver


async def main():
    port = int(sys.argv[1])
    given = [int(a) for a in sys.argv[2:6]]
    connections, addresses, seconds, padding = given + [128, 4, 20, 0][len(given):]
    deadline = time.monotonic() + seconds
    head = session_head(padding)
    results = await asyncio.gather(
        *[flood(port, f"127.0.0.{2 + i % addresses}", head, deadline) for i in range(connections)])
    print(json.dumps({"body_bytes_let_through": sum(r[0] for r in results),
                      "streams_opened": sum(r[1] for r in results),
                      "streams_refused": sum(r[2] for r in results),
                      "connections_closed_by_receiver": sum(r[3] for r in results)}))


if __name__ == "__main__":
    # A connection the receiver closed is noticed a few writes late; asyncio warns of each.
    logging.getLogger("asyncio").setLevel(logging.ERROR)
    asyncio.run(main())
