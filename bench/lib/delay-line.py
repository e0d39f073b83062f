#!/usr/bin/python3
"""The benchmarks' slow link: two tap devices, each moved into a network
namespace of its own, and every Ethernet frame read from one written to the
other ONE_WAY_MS milliseconds later, in both directions. A round trip thus
takes twice ONE_WAY_MS plus the time the frames spend in this process.

usage: delay-line.py TAP_A NAMESPACE_A TAP_B NAMESPACE_B ONE_WAY_MS
Prints "ready" once both devices are in their namespaces; runs until it is
sent SIGTERM. The devices vanish with the process. The caller gives them
their addresses and MTU (a large MTU keeps the frame rate, and so this
process's share of the time, low)."""

import collections
import fcntl
import os
import select
import signal
import struct
import subprocess
import sys
import time

TUNSETIFF = 0x400454CA
IFF_TAP = 0x0002
IFF_NO_PI = 0x1000


def open_tap(name):
    fd = os.open("/dev/net/tun", os.O_RDWR)
    fcntl.ioctl(fd, TUNSETIFF, struct.pack("16sH", name.encode(), IFF_TAP | IFF_NO_PI))
    os.set_blocking(fd, False)
    return fd


def main():
    tap_a, ns_a, tap_b, ns_b, one_way = sys.argv[1:6]
    delay = float(one_way) / 1000.0
    # The descriptors stay attached to their devices when these move.
    fds = {open_tap(tap_a): None, open_tap(tap_b): None}
    a, b = fds
    other = {a: b, b: a}
    subprocess.run(["ip", "link", "set", tap_a, "netns", ns_a], check=True)
    subprocess.run(["ip", "link", "set", tap_b, "netns", ns_b], check=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print("ready", flush=True)
    # A constant delay keeps every direction in arrival order: one queue each.
    queues = {a: collections.deque(), b: collections.deque()}
    while True:
        now = time.monotonic()
        due = [q[0][0] for q in queues.values() if q]
        timeout = max(0.0, min(due) - now) if due else None
        readable, _, _ = select.select([a, b], [], [], timeout)
        now = time.monotonic()
        for fd in readable:
            while True:
                try:
                    frame = os.read(fd, 65536)
                except BlockingIOError:
                    break
                queues[other[fd]].append((now + delay, frame))
        now = time.monotonic()
        for fd, queue in queues.items():
            while queue and queue[0][0] <= now:
                try:
                    os.write(fd, queue[0][1])
                except BlockingIOError:
                    break
                queue.popleft()


if __name__ == "__main__":
    main()
