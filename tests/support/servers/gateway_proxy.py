"""A proxy on 127.0.0.1 and a free port that speaks HTTP and SOCKS5, as a user's proxy would.

  gateway_proxy.py LOG [--map ASKED=PORT]... [--refuse STATUS] [--password USER:PASSWORD]

Every host a client names is taken as 127.0.0.1 (so a test can use names only the proxy knows),
on the port asked for, or on PORT where --map names the asked port (so a test can use a port
that only the proxy reaches). Each request is appended to LOG as one line: "CONNECT
host:port", "GET url" or "SOCKS host:port", as the client named them.

HTTP: CONNECT opens a tunnel (200; 502 when nothing listens there); a GET or HEAD of an http://
URL is passed on to the server and its reply relayed with "Via" added; a GET of an ftp:// URL
is fetched from the FTP server (anonymous) and told as HTTP with "Via": 200 with the file, 404
when the server has no such file (a HEAD: 200 when the folder is there). With --password a request without those Basic credentials
is answered 407 (asking for them); with --refuse every request is answered STATUS. These
answers and a 502 are the proxy's own, without "Via".
SOCKS5 (no authentication): CONNECT to an IPv4 or IPv6 address or a name, refused (5) when
nothing listens there.
"""
import base64
import ftplib
import socket
import sys
import threading
import urllib.parse
from http.client import responses

import common

MAP = {}
REFUSE = 0
PASSWORD = None
LOG = None
LOCK = threading.Lock()


def log(line):
    with LOCK, open(LOG, "a", encoding="utf-8") as f:
        f.write(line + "\n")


def target(port):
    return socket.create_connection(("127.0.0.1", MAP.get(port, port)), timeout=5)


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


def tunnel(conn, other):
    other.settimeout(None)
    threading.Thread(target=relay, args=(other, conn), daemon=True).start()
    relay(conn, other)


def answer(conn, status, headers=(), body=None, via=False):
    if body is None:
        body = ("<html><body>%d %s</body></html>\n" % (status, responses.get(status, ""))).encode()
    head = "HTTP/1.1 %d %s\r\n" % (status, responses.get(status, "Status"))
    for k, v in list(headers) + ([("Via", "1.1 kestal-test-proxy")] if via else []):
        head += "%s: %s\r\n" % (k, v)
    head += "Content-Length: %d\r\nConnection: close\r\n\r\n" % len(body)
    conn.sendall(head.encode("latin-1") + body)


def authorised(head):
    if PASSWORD is None:
        return True
    wanted = "Basic " + base64.b64encode(PASSWORD.encode("utf-8")).decode("ascii")
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.decode("latin-1").partition(":")
        if name.strip().lower() == "proxy-authorization" and value.strip() == wanted:
            return True
    return False


def port_of(authority, default):
    host, _, port = authority.rpartition(":")
    if not host or "]" in port:
        return default
    return int(port)


def forward_http(conn, method, url):
    parts = urllib.parse.urlsplit(url)
    try:
        server = target(parts.port or 80)
    except OSError:
        answer(conn, 502)
        return
    path = parts.path or "/"
    if parts.query:
        path += "?" + parts.query
    server.sendall(("%s %s HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n\r\n"
                    % (method, path, parts.netloc)).encode("latin-1"))
    reply = b""
    while True:
        data = server.recv(65536)
        if not data:
            break
        reply += data
    server.close()
    status, _, rest = reply.partition(b"\r\n")
    conn.sendall(status + b"\r\nVia: 1.1 kestal-test-proxy\r\n" + rest)


def forward_ftp(conn, method, url):
    parts = urllib.parse.urlsplit(url)
    try:
        ftp = ftplib.FTP()
        ftp.connect("127.0.0.1", MAP.get(parts.port or 21, parts.port or 21), timeout=5)
    except OSError:
        answer(conn, 502)
        return
    try:
        ftp.login()
        if method == "HEAD":
            ftp.cwd(urllib.parse.unquote(parts.path) or "/")
            answer(conn, 200, body=b"", via=True)
            return
        chunks = []
        ftp.retrbinary("RETR " + urllib.parse.unquote(parts.path), chunks.append)
        answer(conn, 200, [("Content-Type", "text/plain")], b"".join(chunks), via=True)
    except ftplib.error_perm as e:
        answer(conn, 404 if str(e).startswith("550") else 403, via=True)
    finally:
        try:
            ftp.quit()
        except (OSError, EOFError, ftplib.Error):
            pass


def serve_http(conn, first):
    head = first
    while b"\r\n\r\n" not in head:
        data = conn.recv(4096)
        if not data or len(head) > 65536:
            return
        head += data
    line = head.split(b"\r\n", 1)[0].decode("latin-1")
    log(line.rsplit(" ", 1)[0])
    words = line.split()
    if REFUSE:
        answer(conn, REFUSE)
        return
    if not authorised(head):
        answer(conn, 407, [("Proxy-Authenticate", 'Basic realm="kestal-test"')])
        return
    if len(words) < 2:
        answer(conn, 400)
        return
    if words[0] == "CONNECT":
        try:
            other = target(port_of(words[1], 443))
        except OSError:
            answer(conn, 502)
            return
        conn.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        tunnel(conn, other)
    elif words[0] in ("GET", "HEAD") and words[1].lower().startswith("http://"):
        forward_http(conn, words[0], words[1])
    elif words[0] in ("GET", "HEAD") and words[1].lower().startswith("ftp://"):
        forward_ftp(conn, words[0], words[1])
    else:
        answer(conn, 501)


def read_exactly(conn, n):
    data = b""
    while len(data) < n:
        more = conn.recv(n - len(data))
        if not more:
            raise OSError("closed")
        data += more
    return data


def serve_socks(conn):
    methods = read_exactly(conn, 1)[0]
    read_exactly(conn, methods)
    conn.sendall(b"\x05\x00")
    _, command, _, kind = read_exactly(conn, 4)
    if kind == 1:
        host = socket.inet_ntop(socket.AF_INET, read_exactly(conn, 4))
    elif kind == 4:
        host = "[%s]" % socket.inet_ntop(socket.AF_INET6, read_exactly(conn, 16))
    else:
        host = read_exactly(conn, read_exactly(conn, 1)[0]).decode("utf-8", "replace")
    port = int.from_bytes(read_exactly(conn, 2), "big")
    log("SOCKS %s:%d" % (host, port))
    try:
        if command != 1:
            raise OSError("not a connection")
        other = target(port)
    except OSError:
        conn.sendall(b"\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00")
        return
    conn.sendall(b"\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x00")
    tunnel(conn, other)


def serve(conn):
    try:
        first = conn.recv(1)
        if first == b"\x05":
            serve_socks(conn)
        elif first:
            serve_http(conn, first)
    except (OSError, ValueError, IndexError):
        pass
    finally:
        conn.close()


def main():
    global LOG, REFUSE, PASSWORD
    common.exit_with_parent()
    args = sys.argv[1:]
    LOG = args.pop(0)
    while args:
        option = args.pop(0)
        if option == "--map":
            asked, port = args.pop(0).split("=")
            MAP[int(asked)] = int(port)
        elif option == "--refuse":
            REFUSE = int(args.pop(0))
        elif option == "--password":
            PASSWORD = args.pop(0)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    common.announce(listener.getsockname()[1])
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
