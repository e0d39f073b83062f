#!/usr/bin/python3
# A hostile FTPS server of the test suite (implicit TLS 1.2): it greets with
# the first certificate, then asks for a renegotiation in which it shows the
# second one, and goes on as a plain FTP server that logs anyone on. It prints
# every command line it receives and how the renegotiation went.
# Usage: tls_renegotiating_server.py PORT CERT KEY OTHER_CERT OTHER_KEY
import socket
import sys
import threading

from OpenSSL import SSL, crypto

REPLIES = {"USER": "331 password please", "PASS": "230 logged on", "CWD": "250 ok", "QUIT": "221 bye"}


def log(text):
    print(text, flush=True)


def serve(conn, context, other_cert, other_key):
    tls = SSL.Connection(context, conn)
    tls.set_accept_state()
    try:
        tls.do_handshake()
        tls.sendall(b"220 ready\r\n")
        tls.use_certificate(other_cert)
        tls.use_privatekey(other_key)
        tls.renegotiate()
        tls.do_handshake()
        pending = b""
        while True:
            chunk = tls.recv(4096)
            if not chunk:
                break
            pending += chunk
            while b"\r\n" in pending:
                line, pending = pending.split(b"\r\n", 1)
                text = line.decode(errors="replace")
                log("received " + text + " after %d renegotiations" % tls.total_renegotiations())
                verb = text.split(" ")[0].upper()
                tls.sendall((REPLIES.get(verb, "200 ok") + "\r\n").encode())
                if verb == "QUIT":
                    return
    except (SSL.Error, OSError) as e:
        log("connection ended: %r" % (e,))
    finally:
        conn.close()


def main():
    port, cert, key, other_cert, other_key = sys.argv[1:6]
    context = SSL.Context(SSL.TLS_SERVER_METHOD)
    context.set_min_proto_version(SSL.TLS1_2_VERSION)
    context.set_max_proto_version(SSL.TLS1_2_VERSION)
    context.use_certificate_file(cert)
    context.use_privatekey_file(key)
    with open(other_cert, "rb") as f:
        other = crypto.load_certificate(crypto.FILETYPE_PEM, f.read())
    with open(other_key, "rb") as f:
        other_private = crypto.load_privatekey(crypto.FILETYPE_PEM, f.read())
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", int(port)))
    server.listen(4)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn, context, other, other_private), daemon=True).start()


if __name__ == "__main__":
    main()
