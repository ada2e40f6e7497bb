#!/usr/bin/python3
"""The tests' SMTP server: delivers every message into a maildir (the one Dovecot reads) and
takes a login of one user with one password (PLAIN or LOGIN, without TLS: loopback only).

    smtpd.py PORT MAILDIR USER PASSWORD
"""
import asyncio
import sys

from aiosmtpd.handlers import Mailbox
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    port, maildir, user, password = sys.argv[1:5]

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == user.encode()
              and auth_data.password == password.encode())
        return AuthResult(success=ok, handled=False)

    handler = Mailbox(maildir)
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        lambda: SMTP(handler, authenticator=authenticator, auth_required=True,
                     auth_require_tls=False, hostname="kest-test"),
        host="127.0.0.1", port=int(port)))
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    main()
