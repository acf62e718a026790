#!/usr/bin/env python3
"""A farm of stand-in QuakeWorld servers on 127.0.0.1 for the scan benchmark.

usage: farm.py FIRST_PORT COUNT LIST_FILE

Servers are numbered from 0; by their number, every 10th is silent, every 16th answers late
(0.3 to 1.2 s), every 25th floods each request with 200 copies of its reply, and the rest answer
at once with a status of 0 to 7 players. The farm writes LIST_FILE (one 127.0.0.1:PORT a line),
prints "ready" and serves until its standard input closes."""
import heapq
import os
import selectors
import socket
import sys
import time


def kind(number):
    if number % 10 == 9:
        return 'silent'
    if number % 16 == 7:
        return 'slow'
    if number % 25 == 3:
        return 'flood'
    return 'normal'


def status(number):
    players = ''.join('%d %d %d %d "p%d_%d" "base" %d %d\n' % (i + 1, i * 3, i, 20 + i, number, i, i % 14, 13 - i % 14)
                      for i in range(number % 8))
    return ('\xff\xff\xff\xffn\\hostname\\Farm %d\\map\\dm%d\\maxclients\\16\\*gamedir\\qw\\fraglimit\\%d\n%s'
            % (number, number % 6 + 1, number % 50, players)).encode('latin-1')


def main():
    first, count, list_file = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    selector = selectors.DefaultSelector()
    for number in range(count):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 16)
        s.bind(('127.0.0.1', first + number))
        s.setblocking(False)
        selector.register(s, selectors.EVENT_READ, number)
    selector.register(sys.stdin, selectors.EVENT_READ, None)
    with open(list_file, 'w') as out:
        out.write(''.join('127.0.0.1:%d\n' % (first + n) for n in range(count)))
    print('ready', flush=True)
    late = []  # (due, sequence, socket, reply, sender)
    sequence = 0
    while True:
        wait = max(0.0, late[0][0] - time.monotonic()) if late else None
        for key, _ in selector.select(wait):
            if key.data is None:
                if not os.read(sys.stdin.fileno(), 1024):
                    return
                continue
            try:
                request, sender = key.fileobj.recvfrom(2048)
            except BlockingIOError:
                continue
            if not request.startswith(b'\xff\xff\xff\xffstatus'):
                continue
            number = key.data
            reply = status(number)
            what = kind(number)
            if what == 'silent':
                continue
            if what == 'slow':
                sequence += 1
                delay = 0.3 + (number % 10) * 0.1
                heapq.heappush(late, (time.monotonic() + delay, sequence, key.fileobj, reply, sender))
                continue
            for _ in range(200 if what == 'flood' else 1):
                try:
                    key.fileobj.sendto(reply, sender)
                except OSError:
                    break
        while late and late[0][0] <= time.monotonic():
            _, _, s, reply, sender = heapq.heappop(late)
            s.sendto(reply, sender)


if __name__ == '__main__':
    main()
