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

import debug_drive
from debug_drive import check

port, pid = int(sys.argv[1]), int(sys.argv[2])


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


debug_drive.wait_for_server(port)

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


base = "http://127.0.0.1:%d" % port
check("serves again", debug_drive.curl(base + "/var/a")[2] == b"1")
check("quit", debug_drive.curl(base + "/lua/quit", "--data-binary", "")[2] == b"bye")
debug_drive.finish("debug_server_flood")
