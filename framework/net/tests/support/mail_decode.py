#!/usr/bin/python3
# Reads one stored message with Python's email package and writes what a mail reader would see:
# OUTDIR/body (the first text part, decoded), OUTDIR/files/NAME (each attachment, decoded) and
# OUTDIR/report (the header fields and the parser's complaints, one per line).
# usage: mail_decode.py MESSAGE OUTDIR
import email
import email.policy
import os
import sys

message_path, out = sys.argv[1], sys.argv[2]
with open(message_path, 'rb') as f:
    message = email.message_from_binary_file(f, policy=email.policy.compat32)
os.makedirs(os.path.join(out, 'files'), exist_ok=True)
report = []
for name in ('From', 'To', 'Subject', 'X-Mailer', 'Content-Type'):
    value = message.get(name)
    if value is not None:
        decoded = str(email.header.make_header(email.header.decode_header(value)))
        report.append('%s: %s' % (name, decoded))
body_written = False
for part in message.walk():
    for defect in part.defects:
        report.append('defect: %s' % type(defect).__name__)
    if part.is_multipart():
        continue
    filename = part.get_filename()
    payload = part.get_payload(decode=True) or b''
    if filename:
        with open(os.path.join(out, 'files', filename), 'wb') as f:
            f.write(payload)
    elif not body_written:
        with open(os.path.join(out, 'body'), 'wb') as f:
            f.write(payload)
        body_written = True
with open(os.path.join(out, 'report'), 'w') as f:
    f.write('\n'.join(report) + '\n')
