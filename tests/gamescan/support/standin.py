"""Stand-in game and master servers on 127.0.0.1 for the multi-process GameScan tests.

Each stand-in answers a request with what its answer function returns for it, from a thread of
its own; the same replies therefore reach vekquery and qstat, whatever each of them asks first.
"""
import socket
import struct
import threading


class StandIn:
    def __init__(self, answer, port=0):
        self.answer = answer
        self.requests = []
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind(('127.0.0.1', port))
        self.port = self.sock.getsockname()[1]
        self.sock.settimeout(0.1)
        self.running = True
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while self.running:
            try:
                data, sender = self.sock.recvfrom(65536)
            except socket.timeout:
                continue
            except OSError:
                return
            self.requests.append(data)
            for reply in self.answer(data) or []:
                self.sock.sendto(reply, sender)

    def close(self):
        self.running = False
        self.thread.join()
        self.sock.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def text(s):
    return s.encode('latin-1') + b'\0'


def pstr(s):
    data = s.encode('latin-1')
    return bytes([len(data)]) + data


def control(command, body):
    """A control-protocol message: 80 00, big-endian length with the head, command, body."""
    return b'\x80\x00' + struct.pack('>H', len(body) + 5) + bytes([command]) + body


def record6(address, port):
    return socket.inet_aton(address) + struct.pack('>H', port)
