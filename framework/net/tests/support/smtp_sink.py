#!/usr/bin/python3
# A mail sink for the SMTP tests on 127.0.0.1: stores every message it accepts in a Maildir.
# usage: smtp_sink.py PORT MAILDIR [auth]
#   auth: AUTH PLAIN and LOGIN offered and required (user tuser, password tpass)
# Addresses that ask for a refusal: sender refuse@... (553), recipient refuse@... (550),
# recipient reject-data@... (the message itself is refused with 554).
import signal
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.handlers import Mailbox
from aiosmtpd.smtp import AuthResult, LoginPassword


class Sink(Mailbox):
    async def handle_MAIL(self, server, session, envelope, address, options):
        if address.startswith('refuse@'):
            return '553 Sender refused'
        envelope.mail_from = address
        envelope.mail_options.extend(options)
        return '250 OK'

    async def handle_RCPT(self, server, session, envelope, address, options):
        if address.startswith('refuse@'):
            return '550 No such user here'
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        if any(r.startswith('reject-data@') for r in envelope.rcpt_tos):
            return '554 Message refused'
        return await super().handle_DATA(server, session, envelope)


def check_login(server, session, envelope, mechanism, data):
    ok = isinstance(data, LoginPassword) and data.login == b'tuser' and data.password == b'tpass'
    return AuthResult(success=ok, handled=False)


port, maildir = int(sys.argv[1]), sys.argv[2]
auth = len(sys.argv) > 3 and sys.argv[3] == 'auth'
options = dict(authenticator=check_login, auth_required=True, auth_require_tls=False) if auth else {}
controller = Controller(Sink(maildir), hostname='127.0.0.1', port=port, **options)
controller.start()
print('listening', port, flush=True)
signal.signal(signal.SIGTERM, lambda *args: (controller.stop(), sys.exit(0)))
while True:
    time.sleep(3600)
