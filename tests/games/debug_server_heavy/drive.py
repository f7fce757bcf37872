# Clients that ask the debug web server for much and read nothing, in a
# network of the test's own where 192.0.2.1 is another address of this
# machine (the remote mode): pipelined requests for a 20 MB file from
# loopback, then 32 connections from 192.0.2.1 without the token pipelining
# requests answered with 401. The engine's memory must stay within a bound,
# a client of this machine must be answered within a few frames meanwhile,
# and the file must arrive whole once read. Exit 3: the server never came up.
import os
import socket
import statistics
import sys
import time

import debug_drive
from debug_drive import check

port, pid = int(sys.argv[1]), int(sys.argv[2])
FILE_BYTES = 20 * 1024 * 1024
# A sanitizer build runs several times slower and keeps freed memory in
# quarantine: its bounds are looser, still far below what the unbounded
# server took (over a gigabyte, answers after ten seconds).
SANITIZED = "ASAN_OPTIONS" in os.environ
ANSWER_SECONDS = 2.0 if SANITIZED else 0.25
GROWTH_BYTES = (600 if SANITIZED else 200) * 1024 * 1024


def memory(field):
    """A size of /proc/PID/status in bytes (VmRSS now, VmHWM the peak)."""
    for line in open("/proc/%d/status" % pid):
        if line.startswith(field + ":"):
            return int(line.split()[1]) * 1024
    return 0


def answer_time():
    """Seconds until a client of this machine has its answer to GET /var/a."""
    start = time.time()
    connection = socket.create_connection(("127.0.0.1", port), timeout=10)
    connection.sendall(b"GET /var/a HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
    received = b""
    try:
        while True:
            chunk = connection.recv(65536)
            if not chunk:
                break
            received += chunk
    except socket.timeout:
        pass
    connection.close()
    check("answered", received.endswith(b"\r\n\r\n1"), received[-200:])
    return time.time() - start


def pipelined(source, request, count):
    """A connection from source that sends request count times (as far as
    the server takes them) and reads nothing."""
    connection = socket.create_connection((source, port), timeout=10, source_address=(source, 0))
    connection.setblocking(False)
    data = request * count
    try:
        connection.send(data)
    except BlockingIOError:
        pass
    return connection


debug_drive.wait_for_server(port)
with open("big.bin", "wb") as out:
    out.write(bytes(range(256)) * (FILE_BYTES // 256))
before = memory("VmRSS")

# Sixty pipelined requests for the file, none read for a while.
heavy = pipelined("127.0.0.1", b"GET /big.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 60)
times = []
for _ in range(10):
    times.append(answer_time())
    time.sleep(0.2)
check("answers beside the file", statistics.median(times) < ANSWER_SECONDS, times)

# Then read: the first answer is the file, whole.
heavy.setblocking(True)
heavy.settimeout(10)
received = b""
while len(received) < FILE_BYTES + 1000:
    chunk = heavy.recv(1 << 20)
    if not chunk:
        break
    received += chunk
head, _, body = received.partition(b"\r\n\r\n")
check("file head", head.startswith(b"HTTP/1.1 200") and b"Content-Length: %d" % FILE_BYTES in head, head)
check("file body", body[:FILE_BYTES] == open("big.bin", "rb").read(), len(body))
heavy.close()

# Thirty-two clients of another machine without the token, pipelining for five seconds.
flood = [pipelined("192.0.2.1", b"GET /var HTTP/1.1\r\nHost: 192.0.2.1\r\n\r\n", 2000) for _ in range(32)]
request = b"GET /var HTTP/1.1\r\nHost: 192.0.2.1\r\n\r\n" * 2000
times = []
end = time.time() + 5
while time.time() < end:
    for connection in flood:
        try:
            connection.send(request)
        except (BlockingIOError, OSError):
            pass
    times.append(answer_time())
check("answers beside the flood", statistics.median(times) < ANSWER_SECONDS, times)
for connection in flood:
    connection.close()

grown = memory("VmHWM") - before
check("memory bounded", grown < GROWTH_BYTES, "%d MB more at the peak" % (grown >> 20))

status, _, body = debug_drive.curl("http://127.0.0.1:%d/lua/quit" % port, "--data-binary", "")
check("quit", body == b"bye", (status, body))
debug_drive.finish("debug_server_heavy")
