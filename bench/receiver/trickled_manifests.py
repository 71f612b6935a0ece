#!/usr/bin/env python3
"""Peers without the token that keep the receiver's budget for bodies before
the token full: CONNECTIONS HTTP/1.1 connections, spread over ADDRESSES
loopback addresses from 127.0.0.2 on, each POST /v1/manifest announcing
LENGTH bytes and sending RATE bytes a second of it (a tenth every 100 ms);
a connection that is answered or closed is opened anew at once. Runs until
SECONDS passed or it is stopped (SIGTERM), then prints one line of JSON: the
connections opened and how many the receiver answered or closed.

Usage: trickled_manifests.py PORT [CONNECTIONS ADDRESSES LENGTH RATE SECONDS]
"""
import asyncio
import json
import signal
import sys
import time

STEP = 0.1  # seconds between two sends of one connection


async def hold(port, address, length, rate, deadline, counts):
    head = (b"POST /v1/manifest HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
            b"Content-Length: %d\r\n\r\n" % length)
    piece = b" " * max(1, int(rate * STEP))
    while time.monotonic() < deadline:
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port, local_addr=(address, 0))
        except OSError:
            await asyncio.sleep(STEP)
            continue
        counts["opened"] += 1
        try:
            writer.write(head)
            sent = 0
            while time.monotonic() < deadline and sent < length:
                writer.write(piece)
                sent += len(piece)
                await writer.drain()
                try:
                    # Anything from the receiver is its answer (a refusal) or its close.
                    await asyncio.wait_for(reader.read(4096), STEP)
                    counts["cut"] += 1
                    break
                except asyncio.TimeoutError:
                    pass
        except ConnectionError:
            counts["cut"] += 1
        writer.close()


async def main():
    port = int(sys.argv[1])
    connections, addresses, length, rate, seconds = (
        (int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), float(sys.argv[6]))
        if len(sys.argv) > 6 else (90, 3, 2 * 1024 * 1024 - 1, 200, 600.0))
    deadline = time.monotonic() + seconds
    counts = {"opened": 0, "cut": 0}
    tasks = [asyncio.ensure_future(hold(port, "127.0.0.%d" % (2 + i % addresses), length, rate, deadline, counts))
             for i in range(connections)]
    stop = asyncio.get_running_loop().create_future()
    asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set_result, None)
    ended = asyncio.gather(*tasks, return_exceptions=True)
    await asyncio.wait([ended, stop], return_when=asyncio.FIRST_COMPLETED)
    for task in tasks:
        task.cancel()
    await ended
    print(json.dumps({"connections_opened": counts["opened"], "answered_or_closed": counts["cut"]}))


if __name__ == "__main__":
    asyncio.run(main())
