#!/usr/bin/python3
# An FTPS server of the test suite: pyftpdlib's TLS handler with TLS required
# on the control and the data connections, anonymous and writable, explicit
# (AUTH TLS) or implicit (TLS from the first byte); or explicit with PBSZ and
# PROT refused, the data connections in the clear.
# Usage: tls_ftp_server.py HOST PORT ROOT CERT KEY explicit|implicit|explicit-without-prot
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_FTPHandler
from pyftpdlib.servers import FTPServer


class ImplicitHandler(TLS_FTPHandler):
    def handle(self):
        # The greeting already travels inside TLS.
        self.secure_connection(self.ssl_context)
        super().handle()


class WithoutProtHandler(TLS_FTPHandler):
    def ftp_PBSZ(self, line):
        self.respond("502 PBSZ not offered.")

    def ftp_PROT(self, line):
        self.respond("502 PROT not offered.")


def main():
    host, port, root, cert, key, mode = sys.argv[1:7]
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(root, perm="elradfmwMT")
    handlers = {"implicit": ImplicitHandler, "explicit": TLS_FTPHandler, "explicit-without-prot": WithoutProtHandler}
    handler = handlers[mode]
    handler.certfile = cert
    handler.keyfile = key
    handler.tls_control_required = True
    handler.tls_data_required = mode != "explicit-without-prot"
    handler.authorizer = authorizer
    handler.passive_ports = None
    server = FTPServer((host, int(port)), handler)
    server.serve_forever()


if __name__ == "__main__":
    main()
