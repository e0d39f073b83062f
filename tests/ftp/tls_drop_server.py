#!/usr/bin/python3
# A faulty FTPS server of the test suite (implicit TLS): it logs anyone on,
# announces a file of 1 MiB, and on RETR sends half of it over a TLS data
# connection; then, by its mode, it drops the data connection without
# close_notify ("drop", followed by a 426 reply) or falls silent ("stall").
# Usage: tls_drop_server.py PORT CERT KEY drop|stall
import socket
import ssl
import sys
import threading
import time

SIZE = 1 << 20


def serve(conn, context, mode):
    try:
        tls = context.wrap_socket(conn, server_side=True)
    except (ssl.SSLError, OSError):
        conn.close()
        return
    lines = tls.makefile("rb")
    listener = None

    def say(text):
        tls.sendall((text + "\r\n").encode())

    say("220 faulty server ready")
    for raw in lines:
        verb = raw.decode(errors="replace").strip().split(" ")[0].upper()
        if verb == "USER":
            say("331 password please")
        elif verb == "PASS":
            say("230 logged on")
        elif verb in ("PBSZ", "PROT", "TYPE"):
            say("200 ok")
        elif verb == "CWD":
            say("250 ok")
        elif verb == "SIZE":
            say("213 %d" % SIZE)
        elif verb == "PASV":
            listener = socket.socket()
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            p = listener.getsockname()[1]
            say("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (p // 256, p % 256))
        elif verb == "RETR" and listener is not None:
            say("150 here it comes")
            data, _ = listener.accept()
            secured = context.wrap_socket(data, server_side=True)
            secured.sendall(b"x" * (SIZE // 2))
            if mode == "stall":
                time.sleep(60)
            # close() without unwrap(): no close_notify reaches the client.
            secured.close()
            say("426 connection dropped")
        elif verb == "QUIT":
            say("221 bye")
            break
        else:
            say("502 not here")
    tls.close()


def main():
    port, cert, key, mode = sys.argv[1:5]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", int(port)))
    server.listen(4)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn, context, mode), daemon=True).start()


if __name__ == "__main__":
    main()
