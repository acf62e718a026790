#!/usr/bin/env python3
"""A pretend QuakeWorld player: connects to a server on loopback and keeps the connection alive
for HOLD seconds, so that the server's status lists one player.

usage: qwclient.py PORT NAME HOLD"""
import socket
import sys
import time

port, name, hold = int(sys.argv[1]), sys.argv[2], float(sys.argv[3])
server = ('127.0.0.1', port)
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(2)
s.sendto(b'\xff\xff\xff\xffgetchallenge\n', server)
reply, _ = s.recvfrom(2048)
challenge = reply[5:].split(b'\0')[0].decode()
info = '"\\name\\%s\\team\\red\\topcolor\\4\\bottomcolor\\12\\spectator\\0"' % name
s.sendto(('\xff\xff\xff\xffconnect 28 4321 %s %s\n' % (challenge, info)).encode('latin-1'), server)
s.recvfrom(2048)
print('connected', flush=True)
sequence = 1
end = time.time() + hold
while time.time() < end:
    # A netchan packet (sequence, acknowledgement, qport) carrying a no-op keeps the slot.
    s.sendto(sequence.to_bytes(4, 'little') + bytes(4) + (4321).to_bytes(2, 'little') + b'\x01', server)
    sequence += 1
    try:
        s.recvfrom(8192)
    except socket.timeout:
        pass
    time.sleep(0.3)
