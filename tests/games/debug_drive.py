# What the drivers of the debug server games share (debug_server.sh puts this
# folder on their module path): checks gathered into one verdict, the wait
# for the server, curl requests read into status line, headers and body, raw
# requests, and the table of malformed requests.
import os
import re
import socket
import subprocess
import sys
import time

MALFORMED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "net", "malformed",
                         "requests.txt")

failures = []
started = time.time()


def check(name, condition, detail=""):
    if os.environ.get("DRIVE_TRACE"):
        print("%6.2f %s" % (time.time() - started, name), file=sys.stderr)
    if not condition:
        failures.append("%s: %s" % (name, detail))


def wait_for_server(port):
    """Until the engine's server takes connections; exit 3 when it cannot listen."""
    for _ in range(300):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            if ("cannot listen on port %d " % port).encode() in open("stderr.log", "rb").read():
                sys.exit(3)
            time.sleep(0.1)
    sys.exit(3)


def curl(url, *options):
    """Status line, headers (lower-cased names) and body of one request."""
    out = subprocess.run(["curl", "-s", "-i", "--max-time", "10", *options, url], capture_output=True).stdout
    head, _, body = out.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return lines[0], headers, body


def raw(port, data, pause=0.0, piece=None, source="127.0.0.1"):
    """Sends data from source (in pieces with pauses), then reads until the
    server goes quiet or ends the connection: what came, and whether it ended."""
    connection = socket.create_connection((source, port), timeout=10, source_address=(source, 0))
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    pieces = [data] if piece is None else [data[i:i + piece] for i in range(0, len(data), piece)]
    for chunk in pieces:
        connection.sendall(chunk)
        time.sleep(pause)
    connection.settimeout(1.5)
    received, closed = b"", False
    try:
        while True:
            chunk = connection.recv(65536)
            if not chunk:
                closed = True
                break
            received += chunk
    except socket.timeout:
        pass
    connection.close()
    return received, closed


def malformed_requests():
    """The status, name and bytes of each request of the table that the server refuses."""
    escapes = {"r": b"\r", "n": b"\n", "t": b"\t", "0": b"\0", "\\": b"\\"}

    def unescaped(match):
        escape = match.group(1).decode("latin-1")
        return bytes([int(escape[1:], 16)]) if escape[0] == "x" else escapes.get(escape, escape.encode("latin-1"))

    requests = []
    for line in open(MALFORMED, encoding="utf-8"):
        line = line.rstrip("\n")
        if line and not line.startswith("#"):
            status, name, text = line.split("\t", 2)
            text = text.replace("{HEAD}", "a" * 65536)
            requests.append((status, name, re.sub(rb"\\(x[0-9a-fA-F]{2}|.)", unescaped, text.encode("latin-1"))))
    return requests


def finish(game):
    """Says every failed check and exits with the verdict."""
    for failure in failures:
        print(game + ":", failure, file=sys.stderr)
    sys.exit(1 if failures else 0)
