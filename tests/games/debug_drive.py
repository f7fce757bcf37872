# What the drivers of the debug server games share (debug_server.sh puts this
# folder on their module path): checks gathered into one verdict, the wait
# for the server, and curl requests read into status line, headers and body.
import os
import socket
import subprocess
import sys
import time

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


def finish(game):
    """Says every failed check and exits with the verdict."""
    for failure in failures:
        print(game + ":", failure, file=sys.stderr)
    sys.exit(1 if failures else 0)
