"""Passes each connection made to a socket on to another socket, as a network between two
machines would: a client that hangs up has only stopped sending, so the service still gets
all the client sent, and what the service sends afterwards is taken and dropped.

While the device's folder (CONTROL_FOLDER) holds a file named "slow-replies", what the service
sends after the head of a reply (its body) reaches the client a moment (0.3 s) after the head,
as over a slow network.

The relay reads the requests as they pass (HTTP carrying IPP) and, by files in that folder,
acts on what the service sends once a client has asked it, on a connection, to release a
job:
- "lose-release-replies": all of it is dropped, as by a network that loses the release's reply
  (the client hears nothing more on that connection);
- "stop" or "fail" (the device has been told what to do with the next job, see
  print_device.sh): it is held back until the device says it has done so (a file
  "acted-JOB", JOB being the released job's number), for 30 s at most, so that the client
  learns of the release only after the device has acted on the job.
Usage: relay.py LISTEN_SOCKET SERVICE_SOCKET CONTROL_FOLDER (both sockets Unix sockets)."""
import os
import socket
import sys
import threading
import time

import common

RELEASE_JOB = 0x000D
# The start of a request's body that is read: the operation and its attributes.
KEPT = 4096
HOLD_SECONDS = 30
SLOW_SECONDS = 0.3


def released_job(body):
    """The number of the job an IPP request releases, 0 when it names none by number, None when
    the request is not a release."""
    if len(body) < 8 or int.from_bytes(body[2:4], "big") != RELEASE_JOB:
        return None
    at = 8
    while at < len(body):
        tag = body[at]
        at += 1
        if tag == 0x03:  # the end of the attributes
            break
        if tag < 0x10:  # a group of attributes begins
            continue
        if at + 2 > len(body):
            break
        size = int.from_bytes(body[at:at + 2], "big")
        name = bytes(body[at + 2:at + 2 + size])
        at += 2 + size
        if at + 2 > len(body):
            break
        size = int.from_bytes(body[at:at + 2], "big")
        value = bytes(body[at + 2:at + 2 + size])
        at += 2 + size
        if name == b"job-id" and tag == 0x21 and size == 4:
            return int.from_bytes(value, "big")
    return 0


class Requests:
    """Follows the requests a client sends (HTTP/1.1: each a head, then a body of a known length
    or in chunks) and calls on_release(job) for each one that releases a job, as soon as the
    request is whole: before its last byte is passed on, so before the service can answer it."""

    def __init__(self, on_release):
        self.on_release = on_release
        self.pending = bytearray()
        self.state = "head"
        self.left = 0
        self.body = bytearray()

    def feed(self, data):
        self.pending += data
        while self.step():
            pass

    def keep(self, count):
        if len(self.body) < KEPT:
            self.body += self.pending[:min(count, KEPT - len(self.body))]
        del self.pending[:count]
        self.left -= count

    def whole(self):
        job = released_job(self.body)
        if job is not None:
            self.on_release(job)
        self.state = "head"

    def line(self):
        end = self.pending.find(b"\r\n")
        if end < 0:
            return None
        text = bytes(self.pending[:end])
        del self.pending[:end + 2]
        return text

    def step(self):
        # One step of the reading; False when it needs more bytes.
        if self.state == "head":
            end = self.pending.find(b"\r\n\r\n")
            if end < 0:
                if len(self.pending) > 65536:
                    self.state = "unknown"  # not a request as expected: passed on unread
                return False
            lines = bytes(self.pending[:end]).decode("latin-1").split("\r\n")
            del self.pending[:end + 4]
            fields = {}
            for text in lines[1:]:
                name, _, value = text.partition(":")
                fields[name.strip().lower()] = value.strip().lower()
            self.body = bytearray()
            if "chunked" in fields.get("transfer-encoding", ""):
                self.state = "chunk size"
                return True
            try:
                self.left = int(fields.get("content-length", "0") or "0")
            except ValueError:
                self.state = "unknown"
                return False
            self.state = "body"
            if self.left <= 0:
                self.whole()
            return True
        if self.state in ("body", "chunk"):
            count = min(self.left, len(self.pending))
            if count == 0:
                return False
            self.keep(count)
            if self.left == 0:
                if self.state == "body":
                    self.whole()
                else:
                    self.state = "chunk end"
            return True
        if self.state == "chunk end":  # the line end after a chunk's bytes
            if self.line() is None:
                return False
            self.state = "chunk size"
            return True
        if self.state == "chunk size":
            text = self.line()
            if text is None:
                return False
            try:
                self.left = int(text.split(b";")[0].strip() or b"0", 16)
            except ValueError:
                self.state = "unknown"
                return False
            self.state = "chunk" if self.left > 0 else "trailer"
            return True
        if self.state == "trailer":
            text = self.line()
            if text is None:
                return False
            if not text:
                self.whole()
            return True
        self.pending.clear()  # "unknown"
        return False


class Replies:
    """What the relay does with what the service sends on one connection."""

    def __init__(self, control):
        self.control = control
        self.lose = False
        self.hold_for = None  # the file whose coming ends the hold
        self.hold_until = 0.0

    def released(self, job):
        if os.path.exists(os.path.join(self.control, "lose-release-replies")):
            self.lose = True
        elif any(os.path.exists(os.path.join(self.control, name)) for name in ("stop", "fail")):
            self.hold_until = time.monotonic() + HOLD_SECONDS
            self.hold_for = os.path.join(self.control, "acted-%d" % job)

    def passes(self):
        # Whether what the service sent now goes to the client, after any hold.
        while self.hold_for is not None:
            if os.path.exists(self.hold_for) or time.monotonic() > self.hold_until:
                self.hold_for = None
            else:
                time.sleep(0.01)
        return not self.lose

    def parts(self, data):
        # What the service sent, in the parts the client gets and the pause before each.
        if not os.path.exists(os.path.join(self.control, "slow-replies")):
            return [(0, data)]
        heads = 0
        while data.startswith(b"HTTP/", heads):
            end = data.find(b"\r\n\r\n", heads)
            if end < 0:
                break
            heads = end + 4
        parts = [(0, data[:heads])] if heads else []
        if heads < len(data):
            parts.append((SLOW_SECONDS, data[heads:]))
        return parts


def pump(source, sink, on_end, look=None, replies=None):
    # Copies until the source ends; a sink that has gone only makes the copy go nowhere.
    sink_open = True
    while True:
        try:
            data = source.recv(65536)
        except OSError:
            data = b""
        if not data:
            break
        if look is not None:
            look(data)
        if replies is not None and not replies.passes():
            continue
        for pause, part in [(0, data)] if replies is None else replies.parts(data):
            time.sleep(pause)
            if sink_open:
                try:
                    sink.sendall(part)
                except OSError:
                    sink_open = False
    on_end()


def serve(client, service_path, control):
    service = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        service.connect(service_path)
    except OSError:
        client.close()
        service.close()
        return

    def client_ended():
        try:
            service.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def service_ended():
        try:
            client.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    replies = Replies(control)
    requests = Requests(replies.released)
    up = threading.Thread(target=pump, args=(client, service, client_ended, requests.feed),
                          daemon=True)
    down = threading.Thread(target=pump,
                            args=(service, client, service_ended, None, replies),
                            daemon=True)
    up.start()
    down.start()
    up.join()
    down.join()
    client.close()
    service.close()


def main():
    common.exit_with_parent()
    listen_path, service_path, control = sys.argv[1], sys.argv[2], sys.argv[3]
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(listen_path)
    listener.listen(64)
    common.announce(0)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client, service_path, control),
                         daemon=True).start()


if __name__ == "__main__":
    main()
