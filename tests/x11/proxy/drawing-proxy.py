#!/usr/bin/env python3
"""An X proxy for the tests: a display of its own that forwards every
client's requests to a real server and the server's answers back, byte for
byte, except that with --alter it changes some shapes of the core drawing
requests (one in five of a connection's arcs, rectangles and segments)
without changing their number: an arc drawn with no extent (nothing), a
rectangle half as wide and high, a segment ending halfway. A server that
draws wrong, for the verification's tests.

Usage: drawing-proxy.py --listen N --to M [--alter]
Listens on /tmp/.X11-unix/XN (display :N), forwards to :M's socket, and
writes "ready" on standard output once it accepts clients.
"""

import argparse
import os
import socket
import struct
import sys
import threading

POLY_SEGMENT, POLY_RECTANGLE, POLY_ARC, POLY_FILL_RECTANGLE, POLY_FILL_ARC = 66, 67, 68, 70, 71
SHAPE_BYTES = {POLY_SEGMENT: 8, POLY_RECTANGLE: 8, POLY_ARC: 12, POLY_FILL_RECTANGLE: 8,
               POLY_FILL_ARC: 12}
EVERY = 5


def read_exactly(sock, n):
    data = bytearray()
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            return None
        data += chunk
    return bytes(data)


def altered(opcode, body, order, counts):
    """The request's shapes (after drawable and gc) with one in EVERY of the
    connection's shapes of that request changed; `counts` holds how many it
    has sent."""
    size = SHAPE_BYTES[opcode]
    shapes = bytearray(body)
    for at in range(8, len(shapes) - size + 1, size):
        counts[opcode] = counts.get(opcode, 0) + 1
        if counts[opcode] % EVERY != 0:
            continue
        if size == 12:  # x, y, width, height, angle1, angle2: no extent
            struct.pack_into(order + "h", shapes, at + 10, 0)
        elif opcode == POLY_SEGMENT:  # x1, y1, x2, y2: end halfway
            x1, y1, x2, y2 = struct.unpack_from(order + "hhhh", shapes, at)
            struct.pack_into(order + "hh", shapes, at + 4, (x1 + x2) // 2, (y1 + y2) // 2)
        else:  # x, y, width, height: half as wide and high
            x, y, w, h = struct.unpack_from(order + "hhHH", shapes, at)
            struct.pack_into(order + "HH", shapes, at + 4, w // 2, h // 2)
    return bytes(shapes)


def client_to_server(client, server, alter):
    setup = read_exactly(client, 12)
    if setup is None:
        return
    order = "<" if setup[0:1] == b"l" else ">"
    name_len, data_len = struct.unpack_from(order + "HH", setup, 6)
    pad = lambda n: (n + 3) & ~3
    rest = read_exactly(client, pad(name_len) + pad(data_len))
    if rest is None:
        return
    server.sendall(setup + rest)
    counts = {}
    while True:
        head = read_exactly(client, 4)
        if head is None:
            return
        opcode = head[0]
        length = struct.unpack_from(order + "H", head, 2)[0]
        if length == 0:  # BIG-REQUESTS: the length follows, in 4-byte units
            extended = read_exactly(client, 4)
            if extended is None:
                return
            head += extended
            length = struct.unpack_from(order + "I", extended)[0]
        body = read_exactly(client, length * 4 - len(head))
        if body is None:
            return
        if alter and opcode in SHAPE_BYTES and len(head) == 4:
            body = altered(opcode, body, order, counts)
        server.sendall(head + body)


def server_to_client(server, client):
    while True:
        data = server.recv(65536)
        if not data:
            return
        client.sendall(data)


def serve(client, target, alter):
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        server.connect(target)
    except OSError:
        client.close()
        return

    def pump(work):
        try:
            work()
        except OSError:
            pass
        for s in (client, server):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    threading.Thread(target=pump, args=(lambda: server_to_client(server, client),),
                     daemon=True).start()
    pump(lambda: client_to_server(client, server, alter))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--listen", type=int, required=True)
    parser.add_argument("--to", type=int, required=True)
    parser.add_argument("--alter", action="store_true")
    args = parser.parse_args()
    path = f"/tmp/.X11-unix/X{args.listen}"
    target = f"/tmp/.X11-unix/X{args.to}"
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(16)
    print("ready", flush=True)
    try:
        while True:
            client, _ = listener.accept()
            threading.Thread(target=serve, args=(client, target, args.alter), daemon=True).start()
    finally:
        os.unlink(path)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
