#!/usr/bin/python3
"""The SMTP peer stores what it receives where the forwarding tests read it:
one Maildir file per message, with the envelope's sender and recipients, and
the message parses back into sender, recipients, subject, body and
attachment. Exits 77 (skipped) when the peer's settings are absent."""

import email
import email.policy
import os
import smtplib
import sys
import unittest
from email.message import EmailMessage

TAG = f"smoke{os.getpid()}"


def stored_messages(maildir, subject):
    """The stored messages (parsed) with this subject."""
    found = []
    directory = os.path.join(maildir, "new")
    for entry in sorted(os.listdir(directory)):
        with open(os.path.join(directory, entry), "rb") as f:
            message = email.message_from_bytes(f.read(), policy=email.policy.default)
        if message["Subject"] == subject:
            found.append(message)
    return found


class SmtpPeerTest(unittest.TestCase):
    def setUp(self):
        self.host = os.environ.get("KORVANE_SMTP_HOST", "127.0.0.1")
        self.port = int(os.environ["KORVANE_SMTP_PORT"])
        self.maildir = os.environ["KORVANE_SMTP_MAILDIR"]

    def test_offers_no_authentication(self):
        with smtplib.SMTP(self.host, self.port, timeout=10) as smtp:
            smtp.ehlo()
            self.assertFalse(smtp.has_extn("auth"), smtp.esmtp_features)

    def test_a_result_mail_is_stored_and_parses_back(self):
        status = b"green 2024-03-15 14:30:00\r\n&green DISQUE C: \xe9t\xe9 12 %\r\n"
        message = EmailMessage()
        message["From"] = "korvane@example.test"
        message["To"] = "ops@example.test, bb@example.test"
        message["Subject"] = f"Korvane: {TAG}"
        message.set_content("Result file")
        message.add_attachment(
            status, maintype="application", subtype="octet-stream", filename="disque"
        )
        with smtplib.SMTP(self.host, self.port, timeout=10) as smtp:
            refused = smtp.send_message(
                message, to_addrs=["ops@example.test", "bb@example.test"]
            )
        self.assertEqual(refused, {})

        stored = stored_messages(self.maildir, f"Korvane: {TAG}")
        self.assertEqual(len(stored), 1)
        got = stored[0]
        self.assertEqual(got["X-MailFrom"], "korvane@example.test")
        self.assertEqual(got["X-RcptTo"], "ops@example.test, bb@example.test")
        self.assertEqual(got["From"], "korvane@example.test")
        self.assertEqual(got["To"], "ops@example.test, bb@example.test")
        self.assertEqual(got["Subject"], f"Korvane: {TAG}")
        self.assertEqual(got.get_body(("plain",)).get_content(), "Result file\n")
        attachments = list(got.iter_attachments())
        self.assertEqual(len(attachments), 1)
        self.assertEqual(attachments[0].get_filename(), "disque")
        self.assertEqual(attachments[0].get_payload(decode=True), status)

    def test_a_mail_without_attachment(self):
        message = EmailMessage()
        message["From"] = "korvane@example.test"
        message["To"] = "ops@example.test"
        message["Subject"] = f"Korvane: {TAG}-bare"
        message.set_content("Result file")
        with smtplib.SMTP(self.host, self.port, timeout=10) as smtp:
            smtp.send_message(message)
        stored = stored_messages(self.maildir, f"Korvane: {TAG}-bare")
        self.assertEqual(len(stored), 1)
        self.assertEqual(list(stored[0].iter_attachments()), [])
        self.assertEqual(stored[0]["X-RcptTo"], "ops@example.test")


if __name__ == "__main__":
    missing = [k for k in ("KORVANE_SMTP_PORT", "KORVANE_SMTP_MAILDIR") if not os.environ.get(k)]
    if missing:
        print(f"skipped: the SMTP peer is not running ({', '.join(missing)} unset; "
              "scripts/test.sh starts tests/peers/smtp.sh)")
        sys.exit(77)
    sys.exit(0 if unittest.main(exit=False, verbosity=2).result.wasSuccessful() else 1)
