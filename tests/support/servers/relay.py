"""Passes each connection made to a socket on to another socket, as a network between two
machines would: a client that hangs up has only stopped sending, so the service still gets
all the client sent, and what the service sends afterwards is taken and dropped.

The relay acts on files in the device's folder (CONTROL_FOLDER), looked at as the bytes pass:
- "slow-replies": what the service sends after the head of a reply (its body) reaches the
  client a moment (0.3 s) after the head, as over a slow network;
- "upload-rate" (a number of bytes per second): what clients send reaches the service at that
  rate, as over a slow link;
- "stall-documents": a request that carries a document (a body of more than 64 kB) stops once
  64 kB of its body have passed: the relay takes no more of what the client sends on that
  connection until the file goes, as a service that stops taking bytes;
- "freeze-at" (an operation's name, "Hold-Job"): once a request of that operation is whole,
  the relay passes nothing more that any client sends, as a service that has stopped (the
  request's last bytes included), until the file goes; then it passes what it held. A client
  that hangs up meanwhile has what it sent dropped, and its connection to the service closed,
  as the service drops the request of a client that hung up once it goes on ("dropped CONN"
  in the record).

The relay reads the requests and the replies as they pass (HTTP carrying IPP) and writes what
became of the requests into the file "requests" of that folder, a line for each event:
"accepted CONN" (a client connected), "asked CONN SEQ OPERATION" (request SEQ of the connection
is whole), "answered CONN SEQ" (the last byte of the reply to it goes to the client), "ended
CONN" (the client hung up). A reply is a final one: the service's interim "100 Continue" (its
word that it reads the rest of a request) answers nothing. The service answers the requests it
was given in their order, so its Nth final reply on a connection answers the Nth request it got
there.

Once a client has asked, on a connection, to release a job, the relay acts on what follows by
the files:
- "lose-release-replies": all the service sends on that connection is dropped, as by a network
  that loses the release's reply (the client hears nothing more on that connection);
- "answer" (a line "WHICH KIND ..."): the relay answers in the service's place. WHICH is
  "release" (the release reaches the service, which acts on it, but what it sends on that
  connection is dropped, and the client gets the relay's answer to the release) or "state"
  (the release's own reply passes); every later request on that connection stays with the
  relay, which answers it. KIND is "status CODE MESSAGE" (an IPP answer of that status, CODE
  in hex, with that message), "state N" (a successful answer giving the job's state N),
  "broken" (an answer that cannot be read) or "silence" (no answer);
- "stop" or "fail" (the device has been told what to do with the next job, see
  print_device.sh): what the service sends, or the relay's answer, is held back until the
  device says it has done so (a file "acted-JOB", JOB being the released job's number), for
  30 s at most, so that the client learns of the release only after the device has acted on
  the job.
Usage: relay.py LISTEN_SOCKET SERVICE_SOCKET CONTROL_FOLDER (both sockets Unix sockets)."""
import collections
import os
import select
import socket
import sys
import threading
import time

import common

RELEASE_JOB = 0x000D
OPERATIONS = {0x0005: "Create-Job", 0x0006: "Send-Document", 0x0008: "Cancel-Job",
              0x0009: "Get-Job-Attributes", 0x000C: "Hold-Job", 0x000D: "Release-Job",
              0x4002: "CUPS-Get-Printers"}
# The start of a request's body that is read: the operation and its attributes.
KEPT = 4096
# A body larger than this carries a document.
DOCUMENT = 65536
HOLD_SECONDS = 30
SLOW_SECONDS = 0.3
# How often a paced or stalled connection looks at its order.
PACE_SECONDS = 0.02

LOG_LOCK = threading.Lock()
# Set by a request of the operation "freeze-at" names, for as long as the file is there.
FROZEN = threading.Event()


def frozen(control):
    if not os.path.exists(os.path.join(control, "freeze-at")):
        FROZEN.clear()
    return FROZEN.is_set()


def log(control, line):
    with LOG_LOCK:
        with open(os.path.join(control, "requests"), "a") as out:
            out.write(line + "\n")


def operation(body):
    """The operation of an IPP request (its code when it has no name here), None when the body
    is too short to hold one."""
    if len(body) < 8:
        return None
    code = int.from_bytes(body[2:4], "big")
    return OPERATIONS.get(code, "0x%04X" % code)


def job_of(body):
    """The number of the job an IPP request names, 0 when it names none by number."""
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


class Messages:
    """Follows the HTTP/1.1 messages one side of a connection sends (each a head, then a body of
    a known length or in chunks; a reply of status 1xx, 204 or 304 has none) and calls
    on_whole(start, body) for each one as soon as it is whole: start is its first line, body the
    start of its body (KEPT bytes at most). It is called before the message's last byte is
    passed on, so before the other side can act on the message."""

    def __init__(self, on_whole, replies=False):
        self.on_whole = on_whole
        self.replies = replies  # the messages are replies (else requests)
        self.start = b""
        self.pending = bytearray()
        self.state = "head"
        self.left = 0
        self.body = bytearray()
        self.document = False  # the message being read carries a document
        self.seen = 0  # the bytes of its body read so far

    def feed(self, data):
        self.pending += data
        while self.step():
            pass

    def keep(self, count):
        if len(self.body) < KEPT:
            self.body += self.pending[:min(count, KEPT - len(self.body))]
        del self.pending[:count]
        self.left -= count
        self.seen += count

    def whole(self):
        self.on_whole(self.start, bytes(self.body))
        self.state = "head"
        self.document = False

    def in_document(self):
        # Whether a document is passing and more than DOCUMENT bytes of it have.
        return self.document and self.seen >= DOCUMENT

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
            self.start = lines[0].encode("latin-1")
            fields = {}
            for text in lines[1:]:
                name, _, value = text.partition(":")
                fields[name.strip().lower()] = value.strip().lower()
            self.body = bytearray()
            self.seen = 0
            if self.replies and status_of(self.start) in NO_BODY:
                self.whole()
                return True
            if "chunked" in fields.get("transfer-encoding", ""):
                self.state = "chunk size"
                return True
            try:
                self.left = int(fields.get("content-length", "0") or "0")
            except ValueError:
                self.state = "unknown"
                return False
            self.state = "body"
            self.document = self.left > DOCUMENT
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


def status_of(start):
    """The status a reply's first line gives ("HTTP/1.1 200 OK" gives 200), 0 when it gives
    none."""
    words = start.split()
    return int(words[1]) if len(words) > 1 and words[1].isdigit() else 0


# The statuses of replies without a body: the interim ones and those that never carry one.
NO_BODY = set(range(100, 200)) | {204, 304}


def ipp_answer(status, attributes=b""):
    """A reply carrying an IPP answer of the status with the attributes (encoded) after the
    operation's own."""
    def attribute(tag, name, value):
        return (bytes([tag]) + len(name).to_bytes(2, "big") + name +
                len(value).to_bytes(2, "big") + value)
    body = (b"\x02\x00" + status.to_bytes(2, "big") + (1).to_bytes(4, "big") + b"\x01" +
            attribute(0x47, b"attributes-charset", b"utf-8") +
            attribute(0x48, b"attributes-natural-language", b"en") + attributes + b"\x03")
    return http_reply(body)


def http_reply(body):
    return (b"HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: %d\r\n\r\n"
            % len(body)) + body


def made_answer(kind, job):
    """The relay's answer of the kind (see the head of this file) about the job, None for a
    silence."""
    words = kind.split()
    if words[:1] == ["status"] and len(words) >= 2:
        message = " ".join(words[2:]).replace("JOB", str(job)).encode()
        extra = b""
        if message:
            extra = (bytes([0x41]) + len(b"status-message").to_bytes(2, "big") +
                     b"status-message" + len(message).to_bytes(2, "big") + message)
        return ipp_answer(int(words[1], 16), extra)
    if words[:1] == ["state"] and len(words) == 2:
        def number(tag, name, value):
            return (bytes([tag]) + len(name).to_bytes(2, "big") + name +
                    (4).to_bytes(2, "big") + value.to_bytes(4, "big"))
        return ipp_answer(0, b"\x02" + number(0x21, b"job-id", job) +
                          number(0x23, b"job-state", int(words[1])))
    if words == ["broken"]:
        return http_reply(b"\x02\x00\x00")
    return None


class Replies:
    """What the relay does with what the service sends on one connection, and the record of
    the connection's requests."""

    def __init__(self, control, connection):
        self.control = control
        self.connection = connection
        self.lose = False
        self.hold_for = None  # the file whose coming ends the hold
        self.hold_until = 0.0
        self.lock = threading.Lock()
        self.asked = 0  # the requests whole so far
        self.given = collections.deque()  # those the service got and has not answered, in order
        # The service's final replies that came before the request they answer was whole (a
        # service may refuse a request from its head): each answers the next request it gets.
        self.early = 0
        self.service_sent = Messages(self.replied, replies=True)
        self.answer = None  # the kind of answer the relay gives in the service's place
        self.keep = False  # the client's requests stay with the relay
        self.made = []  # the answers the relay owes the client: (request, answer)

    def order(self, name):
        try:
            with open(os.path.join(self.control, name)) as f:
                return f.read().strip()
        except OSError:
            return None

    def requested(self, start, body):
        # A request is whole (a Messages callback): its record, and what the relay does.
        name = operation(body) or "(no-operation)"
        job = job_of(body)
        with self.lock:
            self.asked += 1
            log(self.control, "asked %d %d %s" % (self.connection, self.asked, name))
            if name == self.order("freeze-at"):
                FROZEN.set()
            if not self.keep:
                if self.early > 0:
                    self.early -= 1
                    self.answered(self.asked)
                else:
                    self.given.append(self.asked)
        if self.keep:
            self.made.append((self.asked, made_answer(self.answer, job)))
            return
        if name != "Release-Job":
            return
        if os.path.exists(os.path.join(self.control, "lose-release-replies")):
            self.lose = True
            return
        if any(os.path.exists(os.path.join(self.control, name)) for name in ("stop", "fail")):
            self.hold_until = time.monotonic() + HOLD_SECONDS
            self.hold_for = os.path.join(self.control, "acted-%d" % job)
        answer = self.order("answer")
        if answer is None or answer.split()[:1] not in (["release"], ["state"]):
            return
        which, _, self.answer = answer.partition(" ")
        self.keep = True
        if which == "release":
            self.lose = True
            self.made.append((self.asked, made_answer(self.answer, job)))

    def forwards(self):
        # Whether what the client sends now goes on to the service.
        return not self.keep

    def held(self):
        # Waits out any hold.
        while self.hold_for is not None:
            if os.path.exists(self.hold_for) or time.monotonic() > self.hold_until:
                self.hold_for = None
            else:
                time.sleep(0.01)

    def answered(self, request):
        # The last byte of the reply to the request goes to the client.
        log(self.control, "answered %d %d" % (self.connection, request))

    def replied(self, start, body):
        # A reply of the service is whole (a Messages callback) and about to go to the client.
        if status_of(start) < 200:
            return  # an interim reply answers nothing
        with self.lock:
            if self.given:
                self.answered(self.given.popleft())
            else:
                self.early += 1

    def follow(self, data):
        # What the service sent is about to go to the client.
        self.service_sent.feed(data)

    def passes(self):
        # Whether what the service sent now goes to the client, after any hold.
        self.held()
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


class Pace:
    """How much of what a client sends the relay takes, and when: at the rate "upload-rate"
    names, and none while "stall-documents" stops a document."""

    def __init__(self, control, requests):
        self.control = control
        self.requests = requests
        self.start = None
        self.taken = 0

    def rate(self):
        try:
            with open(os.path.join(self.control, "upload-rate")) as f:
                return max(1, int(f.read().strip()))
        except (OSError, ValueError):
            return None

    def allowance(self):
        # Waits until the next bytes may be taken; how many.
        stall = os.path.join(self.control, "stall-documents")
        while self.requests.in_document() and os.path.exists(stall):
            time.sleep(PACE_SECONDS)
        rate = self.rate()
        if rate is None:
            self.start = None
            return 65536
        if self.start is None:
            self.start, self.taken = time.monotonic(), 0
        ahead = self.taken / rate - (time.monotonic() - self.start)
        if ahead > 0:
            time.sleep(ahead)
        return max(1, min(65536, int(rate * PACE_SECONDS)))

    def took(self, count):
        self.taken += count


def pump_up(client, service, requests, replies, pace, on_end, control, connection):
    # What the client sends, to the service or kept by the relay, and the relay's own answers.
    service_open = True
    held = bytearray()  # what the client sent while the relay is frozen

    def flush():
        nonlocal service_open
        if held and service_open and not frozen(control):
            try:
                service.sendall(held)
            except OSError:
                service_open = False
            held.clear()

    while True:
        try:
            ready, _, _ = select.select([client], [], [], PACE_SECONDS)
            data = client.recv(pace.allowance()) if ready else None
        except (OSError, ValueError):
            data = b""
        if data is None:
            flush()
            continue
        if not data:
            break
        pace.took(len(data))
        forward = replies.forwards()
        requests.feed(data)
        if forward and service_open:
            if held or frozen(control):
                held.extend(data)
                flush()
                continue
            try:
                service.sendall(data)
            except OSError:
                service_open = False
        while replies.made:
            request, answer = replies.made.pop(0)
            replies.held()
            if answer is None:
                continue
            replies.answered(request)
            try:
                client.sendall(answer)
            except OSError:
                pass
    if held and frozen(control):
        held.clear()
        log(control, "dropped %d" % connection)
        try:
            service.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
    flush()
    on_end()


def pump_down(service, client, replies, on_end):
    # What the service sends; a client that has gone only makes the copy go nowhere.
    client_open = True
    while True:
        try:
            data = service.recv(65536)
        except OSError:
            data = b""
        if not data:
            break
        if not replies.passes():
            continue
        for pause, part in replies.parts(data):
            time.sleep(pause)
            replies.follow(part)
            if client_open:
                try:
                    client.sendall(part)
                except OSError:
                    client_open = False
    on_end()


def serve(client, service_path, control, connection):
    service = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        service.connect(service_path)
    except OSError:
        client.close()
        service.close()
        log(control, "ended %d" % connection)
        return

    def client_ended():
        log(control, "ended %d" % connection)
        try:
            service.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    def service_ended():
        try:
            client.shutdown(socket.SHUT_WR)
        except OSError:
            pass

    replies = Replies(control, connection)
    requests = Messages(replies.requested)
    pace = Pace(control, requests)
    up = threading.Thread(target=pump_up,
                          args=(client, service, requests, replies, pace, client_ended, control,
                                connection),
                          daemon=True)
    down = threading.Thread(target=pump_down, args=(service, client, replies, service_ended),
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
    connection = 0
    while True:
        client, _ = listener.accept()
        connection += 1
        log(control, "accepted %d" % connection)
        threading.Thread(target=serve, args=(client, service_path, control, connection),
                         daemon=True).start()


if __name__ == "__main__":
    main()
