# Floods the debug web server of an engine that may hold 48 descriptors with
# 100 connections that never speak, then has the game save: the save must
# not fail for want of a descriptor, the server must hold no more than its
# bound, close every connection whose client went, and serve again.
# Exit 3: the server never came up.
import os
import socket
import subprocess
import sys
import time

port, pid = int(sys.argv[1]), int(sys.argv[2])
failures = []


def check(name, condition, detail=""):
    if not condition:
        failures.append("%s: %s" % (name, detail))


def server_sockets(state, taken=False):
    """The server ends of connections on the port in an ss state; with taken,
    only those the engine has accepted (the others wait in its listener's queue)."""
    out = subprocess.run(["ss", "-tanpH", "state", state, "( sport = :%d )" % port],
                         capture_output=True, text=True).stdout
    return [line for line in out.split("\n") if line.strip() and (not taken or "pid=%d," % pid in line)]


def wait_for(condition, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


for _ in range(300):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=1).close()
        break
    except OSError:
        if b"bind failed" in open("stderr.log", "rb").read():
            sys.exit(3)
        time.sleep(0.1)
else:
    sys.exit(3)

flood = []
for _ in range(100):
    try:
        flood.append(socket.create_connection(("127.0.0.1", port), timeout=5))
    except OSError as error:
        check("flood connects", False, error)
        break
time.sleep(1.0)  # the server takes what it may
held = len(server_sockets("established", taken=True))
check("bounded", 0 < held <= 32, held)

open("go", "w").close()
check("saved", wait_for(lambda: b"saved" in open("actual.log", "rb").read(), 20), open("actual.log", "rb").read())
check("save file", os.path.exists("flood.dat"))
check("no failed save", b"could not be written" not in open("actual.log", "rb").read())

# The flood goes: every connection the server held is closed on its side too.
for connection in flood:
    connection.close()
check("no CLOSE-WAIT", wait_for(lambda: not server_sockets("close-wait"), 20), server_sockets("close-wait"))


def get(path):
    out = subprocess.run(["curl", "-s", "--max-time", "10", "http://127.0.0.1:%d%s" % (port, path)] +
                         (["--data-binary", ""] if path.startswith("/lua") else []), capture_output=True)
    return out.stdout


check("serves again", get("/var/a") == b"1")
check("quit", get("/lua/quit") == b"bye")
for failure in failures:
    print("debug_server_flood:", failure, file=sys.stderr)
sys.exit(1 if failures else 0)
