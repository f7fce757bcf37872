# The remote mode of the debug web server, in a network of the test's own
# where 192.0.2.1 is another address of this machine: the engine says it
# listens everywhere and the token it made; requests from 192.0.2.1 need that
# token, requests from loopback under its own name do not, another site's
# page posts nothing even with it, and every malformed request of the table
# is refused while the engine serves on. Exit 3: the server never came up.
import re
import subprocess
import sys

import debug_drive
from debug_drive import check

port, pid = int(sys.argv[1]), int(sys.argv[2])


def curl(source, path, *options):
    """One request from source to the server on the same address."""
    return debug_drive.curl("http://%s:%d%s" % (source, port, path), "--interface", source, *options)


debug_drive.wait_for_server(port)

said = open("stderr.log").read()
check("warned", "debug server: listening on port %d of every network interface" % port in said, said)
found = re.search(r"need the token ([0-9a-f]{32}) as their password", said)
check("token said", found, said)
token = found.group(1) if found else "none"
listeners = subprocess.run(["ss", "-ltnH"], capture_output=True, text=True).stdout.split("\n")
local = [line.split()[3] for line in listeners if line.split() and line.split()[3].endswith(":%d" % port)]
check("everywhere", local and all(a in ("*:%d" % port, "[::]:%d" % port, "0.0.0.0:%d" % port) for a in local), local)

check("this machine", curl("127.0.0.1", "/var/a")[2] == b"1")
status, headers, _ = curl("192.0.2.1", "/var/a")
check("other machine", status == "HTTP/1.1 401" and headers.get("www-authenticate") == 'Basic realm="debug server"',
      (status, headers))
check("wrong token", curl("192.0.2.1", "/var/a", "-u", "dev:" + token[::-1])[0] == "HTTP/1.1 401")
check("token", curl("192.0.2.1", "/var/a", "-u", "dev:" + token)[2] == b"1")
check("post without token", curl("192.0.2.1", "/lua/show", "--data-binary", "x = 1")[0] == "HTTP/1.1 401")
check("another site's page", curl("192.0.2.1", "/lua/show", "-u", ":" + token, "-H", "Origin: http://evil.example",
                                  "--data-binary", "x = 2")[0] == "HTTP/1.1 403")
check("post with token", curl("192.0.2.1", "/lua/show", "-u", ":" + token, "--data-binary", "x = 3")[2] == b"x=3")

# Every request of the malformed table, from the other machine: its answer,
# then the end of the connection; the engine lives on and serves.
for status, name, request in debug_drive.malformed_requests():
    received, closed = debug_drive.raw(port, request, source="192.0.2.1")
    check("malformed: " + name, received.startswith(("HTTP/1.1 %s " % status).encode()) and closed, (received, closed))
    check("served after: " + name, curl("192.0.2.1", "/var/a", "-u", ":" + token)[2] == b"1")
check("no Lua ran", curl("192.0.2.1", "/lua/show", "-u", ":" + token, "--data-binary", "")[2] == b"x=3")
# An Authorization of the scheme and blanks alone is no token (it once ended the engine).
received, closed = debug_drive.raw(port, b"GET /var/a HTTP/1.1\r\nAuthorization: Basic \t \r\n\r\n", source="192.0.2.1")
check("blank credentials", received.startswith(b"HTTP/1.1 401\r\n") and not closed, received)
check("quit", curl("192.0.2.1", "/lua/quit", "-u", ":" + token, "--data-binary", "")[2] == b"bye")
debug_drive.finish("debug_server_remote")
