#!/usr/bin/env python3
"""SMTP server on loopback for the e-mail tests.

Prints the port it listens on as the first line of standard output. Every received mail is
parsed back with Python's email module and written as mail-<n>.json into --out; every MAIL
command is appended to commands.log there, so a test can tell that nothing was sent.
"""
import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import logging
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class NoAuthSMTP(SMTP):
    """A server that announces no AUTH at all."""

    async def push(self, status):
        if status.startswith("250-AUTH"):
            return
        await super().push(status)


class Handler:
    def __init__(self, out):
        self.out = out
        self.count = 0

    async def handle_MAIL(self, server, session, envelope, address, options):
        with open(os.path.join(self.out, "commands.log"), "a", encoding="utf-8") as log:
            log.write(f"MAIL {address} authenticated={bool(session.authenticated)}\n")
        envelope.mail_from = address
        envelope.mail_options.extend(options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        # A mailbox the server does not know, for the refused-recipient case.
        if address.startswith("unbekannt@"):
            return "550 5.1.1 Mailbox unbekannt"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        parts = []
        for part in message.walk():
            if part.is_multipart():
                continue
            parts.append({
                "content_type": part.get_content_type(),
                "charset": part.get_content_charset() or "",
                "filename": part.get_filename() or "",
                "disposition": part.get_content_disposition() or "",
                "payload_base64": base64.b64encode(part.get_payload(decode=True)).decode("ascii"),
            })
        summary = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": session.auth_data.login.decode("utf-8") if session.auth_data else "",
            "ehlo": session.host_name or "",
            "header_names": list(message.keys()),
            "from": str(message["From"] or ""),
            "to": str(message["To"] or ""),
            "subject": str(message["Subject"] or ""),
            "date": str(message["Date"] or ""),
            "message_id": str(message["Message-ID"] or ""),
            "content_type": message.get_content_type(),
            "parts": parts,
            "defects": [type(d).__name__ for d in message.defects],
        }
        self.count += 1
        path = os.path.join(self.out, f"mail-{self.count}.json")
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(summary, f, ensure_ascii=False)
        os.replace(path + ".tmp", path)
        return "250 Message accepted"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["starttls", "implicit", "starttls-noauth", "plain"], required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--user", default="rechnung")
    parser.add_argument("--password", default="geheim")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    # The implicit-TLS server is meant to announce AUTH without STARTTLS; its warnings about
    # that would only clutter the test output.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == args.user.encode()
              and auth_data.password == args.password.encode())
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)

    handler = Handler(args.out)

    def factory():
        if args.mode == "plain":
            # Offers login but no STARTTLS: a client must not send the password here.
            return SMTP(handler, hostname="localhost", authenticator=authenticator,
                        auth_required=True, auth_require_tls=False)
        if args.mode == "implicit":
            # The whole connection is TLS, so AUTH may be announced from the first EHLO.
            return SMTP(handler, hostname="localhost", authenticator=authenticator,
                        auth_required=True, auth_require_tls=False)
        cls = NoAuthSMTP if args.mode == "starttls-noauth" else SMTP
        return cls(handler, hostname="localhost", tls_context=context, require_starttls=True,
                   authenticator=authenticator, auth_required=args.mode == "starttls",
                   auth_require_tls=True)

    async def serve():
        server = await asyncio.get_running_loop().create_server(
            factory, host="127.0.0.1", port=0,
            ssl=context if args.mode == "implicit" else None)
        print(server.sockets[0].getsockname()[1], flush=True)
        await server.serve_forever()

    asyncio.run(serve())


if __name__ == "__main__":
    sys.exit(main())
