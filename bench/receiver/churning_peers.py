#!/usr/bin/env python3
"""Peers without the token that reconnect as fast as they are pushed out:
ADDRESSES loopback addresses from FIRST on (the last number counting up),
each holding PER_ADDRESS connections. Each connection starts a POST
/v1/session that announces a 10-byte body and never sends it, over HTTP/1.1
or h2c (prior knowledge), and once the receiver closes it, a new one takes
its place at once. Runs until SIGTERM or SECONDS passed, then prints one
line of JSON: the connections opened, per second, and connects that failed.

Usage: churning_peers.py PORT PROTOCOL FIRST ADDRESSES PER_ADDRESS SECONDS
  PROTOCOL: http1 or h2c
"""
import asyncio
import ipaddress
import json
import logging
import signal
import sys
import time

from hostile_peer import END_HEADERS, HEADERS, PREFACE, SETTINGS, frame, literal

HTTP1_HEAD = (b"POST /v1/session HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
              b"Content-Length: 10\r\n\r\n")
H2C_HEAD = PREFACE + frame(SETTINGS, 0, 0) + frame(HEADERS, END_HEADERS, 1, b"".join(literal(n, v) for n, v in [
    (b":method", b"POST"), (b":scheme", b"http"), (b":authority", b"127.0.0.1"), (b":path", b"/v1/session"),
    (b"content-type", b"application/json"), (b"content-length", b"10")]))


class Counts:
    opened = 0
    failed = 0


async def hold_again_and_again(port, address, head, counts, stop):
    while not stop.is_set():
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=(address, 0))
        except OSError:
            counts.failed += 1
            await asyncio.sleep(0.01)  # out of ports for a moment: no busy loop
            continue
        counts.opened += 1
        try:
            writer.write(head)
            # Whatever the receiver says, the body never comes; only its close ends the wait.
            while await reader.read(65536):
                pass
        except ConnectionError:
            pass
        finally:
            writer.close()


async def main():
    port, protocol, first, addresses, per_address, seconds = sys.argv[1:7]
    head = H2C_HEAD if protocol == "h2c" else HTTP1_HEAD
    start = ipaddress.IPv4Address(first)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    loop.call_later(float(seconds), stop.set)
    counts = Counts()
    began = time.monotonic()
    tasks = [asyncio.create_task(hold_again_and_again(int(port), str(start + a), head, counts, stop))
             for a in range(int(addresses)) for _ in range(int(per_address))]
    await stop.wait()
    elapsed = time.monotonic() - began
    for t in tasks:
        t.cancel()
    await asyncio.gather(*tasks, return_exceptions=True)
    print(json.dumps({"connections": counts.opened, "per_second": round(counts.opened / elapsed),
                      "failed_connects": counts.failed}))


if __name__ == "__main__":
    logging.getLogger("asyncio").setLevel(logging.ERROR)
    asyncio.run(main())
