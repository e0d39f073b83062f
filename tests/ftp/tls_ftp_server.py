#!/usr/bin/python3
# An FTPS server of the test suite: pyftpdlib's TLS handler with TLS required
# on the control and the data connections, anonymous and writable, explicit
# (AUTH TLS) or implicit (TLS from the first byte).
# Usage: tls_ftp_server.py HOST PORT ROOT CERT KEY explicit|implicit
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_FTPHandler
from pyftpdlib.servers import FTPServer


class ImplicitHandler(TLS_FTPHandler):
    def handle(self):
        # The greeting already travels inside TLS.
        self.secure_connection(self.ssl_context)
        super().handle()


def main():
    host, port, root, cert, key, mode = sys.argv[1:7]
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root, perm="elradfmwMT")
    handler = ImplicitHandler if mode == "implicit" else TLS_FTPHandler
    handler.certfile = cert
    handler.keyfile = key
    handler.tls_control_required = True
    handler.tls_data_required = True
    handler.authorizer = authorizer
    handler.passive_ports = None
    server = FTPServer((host, int(port)), handler)
    server.serve_forever()


if __name__ == "__main__":
    main()
