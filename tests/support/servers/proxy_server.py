"""A stand-in for an HTTP proxy on 127.0.0.1 and a free port.

  proxy_server.py LOG [--refuse STATUS]

CONNECT host:port opens a tunnel to 127.0.0.1:port whatever the host is named (so a test can
use names that only the proxy knows) and answers 200, or 502 when nothing listens there; bytes
then pass both ways until either side closes. Any other request (a GET of an absolute URL, as a
client sends for ftp:// through an HTTP proxy) is answered 501. With --refuse every request is
answered STATUS instead, with a short HTML body. Each request line is appended to LOG.
"""
import socket
import sys
import threading

import common


def relay(a, b):
    try:
        while True:
            data = a.recv(65536)
            if not data:
                break
            b.sendall(data)
    except OSError:
        pass
    for s in (a, b):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def answer(conn, status, text):
    body = ("<html><body>%d %s</body></html>\n" % (status, text)).encode()
    conn.sendall(b"HTTP/1.1 %d %s\r\nContent-Type: text/html\r\nContent-Length: %d\r\n"
                 b"Connection: close\r\n\r\n" % (status, text.encode(), len(body)) + body)


def serve(conn, log, refuse):
    try:
        head = b""
        while b"\r\n\r\n" not in head:
            data = conn.recv(4096)
            if not data or len(head) > 65536:
                conn.close()
                return
            head += data
        line = head.split(b"\r\n", 1)[0].decode("latin-1")
        with open(log, "a", encoding="utf-8") as f:
            f.write(line + "\n")
        words = line.split()
        if refuse:
            answer(conn, refuse, "Forbidden")
            conn.close()
            return
        if len(words) < 2 or words[0] != "CONNECT":
            answer(conn, 501, "Not Implemented")
            conn.close()
            return
        port = int(words[1].rsplit(":", 1)[1])
        try:
            target = socket.create_connection(("127.0.0.1", port), timeout=5)
        except OSError:
            answer(conn, 502, "Bad Gateway")
            conn.close()
            return
        target.settimeout(None)
        conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        threading.Thread(target=relay, args=(target, conn), daemon=True).start()
        relay(conn, target)
    except (OSError, ValueError, IndexError):
        conn.close()


def main():
    common.exit_with_parent()
    log = sys.argv[1]
    refuse = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == "--refuse" else 0
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    common.announce(listener.getsockname()[1])
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, log, refuse), daemon=True).start()


if __name__ == "__main__":
    main()
