# Drives the debug web server of a running engine: every route and head,
# pipelined and split requests, refused methods, paths and links that would
# leave the document root, foreign Host and Origin headers, cross-site
# requests that change something, the loopback-only listener, a port that
# another program holds, the end of a connection that the client asks for,
# and finally posted Lua that ends the game. Exit 3: the server never came up.
import json
import os
import re
import socket
import subprocess
import sys
import time

import debug_drive
from debug_drive import check

port, pid = int(sys.argv[1]), int(sys.argv[2])


def curl(path, *options):
    return debug_drive.curl("http://127.0.0.1:%d%s" % (port, path), *options)


def raw(data, pause=0.0, piece=None):
    return debug_drive.raw(port, data, pause, piece)


# The server listens from the engine's first frames on.
debug_drive.wait_for_server(port)

# The script first asked for a port that another program held on 127.0.0.1: the log says so.
said = open("actual.log", encoding="utf-8").read()
check("port held elsewhere", re.search(r"デバッグサーバーがポート\d+で待ち受けできません"
                                       r"（bind failed: Address already in use）。", said), said)

# Only loopback addresses listen on the port.
listeners = subprocess.run(["ss", "-ltnH"], capture_output=True, text=True).stdout.split("\n")
local = [line.split()[3] for line in listeners if line.split() and line.split()[3].endswith(":%d" % port)]
check("loopback only", local and all(a.startswith(("127.0.0.1:", "[::1]:")) for a in local), local)

# Posted Lua sets a variable with every character /var must escape.
status, _, body = curl("/lua/setb", "--data-binary",
                       "function setb(e) e:tag{'var', name='b', data='one\\ntwo \" q\\tt\\r\\\\s'} end")
check("post setb", status == "HTTP/1.1 200" and body == b"", (status, body))

status, headers, body = curl("/var")
check("var status", status == "HTTP/1.1 200", status)
check("var head", headers.get("connection") == "close" and headers.get("content-type") == "text/html", headers)
check("var date", re.fullmatch(r"(Sun|Mon|Tue|Wed|Thu|Fri|Sat), \d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|"
                               r"Nov|Dec) \d{4} \d\d:\d\d:\d\d GMT", headers.get("date", "")), headers)
try:
    table = json.loads(body)
    check("var a", table.get("a") == "1", table)
    check("var b", table.get("b") == "one\ntwo \" q\tt\r\\s", table.get("b"))
    names = [m.group(1) for m in re.finditer(rb'\n\t"((?:[^"\\]|\\.)*)": ', body)]
    check("var order", names == sorted(names), names)
except ValueError as error:
    check("var is JSON", False, (error, body[:200]))
check("var/a", curl("/var/a")[2] == b"1")
check("var/a/b", curl("/var/a/b")[2] == b"1")
check("var/", curl("/var/")[2] == b"undefined")
status, _, body = curl("/trace")
check("trace", body == b"main.iet(22): \n", body)  # the line of the wait, as the log names it
status, _, body = curl("/memory_layer")
check("memory_layer", status == "HTTP/1.1 200" and body.count(b"\n") == 3, body)
# Another site's page cannot make the engine write, whatever the method.
for header in ["Sec-Fetch-Site: cross-site", "Sec-Fetch-Site: same-site", "Origin: http://evil.example"]:
    check("cross-site font_cache " + header, curl("/font_cache", "-H", header)[0] == "HTTP/1.1 403")
check("nothing written cross-site", not os.path.exists("_font_cache"))
check("font_cache", curl("/font_cache", "-H", "Sec-Fetch-Site: same-origin")[0] == "HTTP/1.1 200")
check("font_cache written", os.path.isdir("_font_cache"))

for path, expected, content_type in [
    ("/", b"<p>root index</p>\n", "text/html"),
    ("/dir/", b"<p>dir index</p>\n", "text/html"),
    ("/a%20b.css", b"body { color: red }\n", "text/css"),
    ("/a+b.css", b"body { color: red }\n", "text/css"),
    ("/PIC.PNG", b"\x89PNG fake\n", "image/png"),
    ("/x.gif", b"GIF89a fake\n", "text/html"),
]:
    status, headers, body = curl(path)
    check("file " + path, (status, body, headers.get("content-type")) == ("HTTP/1.1 200", expected, content_type),
          (status, body, headers))

# Another site's page reaches none of the files either (an image of it could
# make the engine look up names of its choosing); the pages it may read.
for header in ["Sec-Fetch-Site: cross-site", "Origin: http://evil.example"]:
    check("cross-site file " + header, curl("/a%20b.css", "-H", header)[0] == "HTTP/1.1 403")
    check("cross-site page " + header, curl("/var/a", "-H", header)[2] == b"1")

# A name's lookup costs what its length does: 2000 folders that are not
# there, and 20000 (longer than any file's name may be), are answered at
# once, and another client is served meanwhile. Unbounded, the first took
# about a second and the second more than 10, the whole server waiting.
for count in [2000, 20000]:
    started = time.monotonic()
    status, _, _ = curl("/" + "a/" * count + "x.png")
    took = time.monotonic() - started
    check("%d folders" % count, status == "HTTP/1.1 404" and took < 2, (status, took))
check("served after long names", curl("/var/a")[2] == b"1")

# Nothing outside the document root's game folder is served.
for path in ["/../secret.txt", "/%2e%2e/secret.txt", "/..%5csecret.txt", "/dir/..%2f..%2fsecret.txt",
             "/etc/passwd", "/%2fetc/passwd", "/nosuch.html", "/index.html%00.png"]:
    status, _, body = curl(path, "--path-as-is")
    check("not found " + path, (status, body) == ("HTTP/1.1 404", b"404 Not Found"), (status, body))

# Links are followed only where they stay in the document root.
for target, name in [("/etc", "www/etclink"), ("../secret.txt", "www/up.txt"), ("a b.css", "www/alias.css"),
                     ("..", "www/dir/parent")]:
    os.symlink(target, name)
for path, expected in [("/etclink/passwd", b"404 Not Found"), ("/up.txt", b"404 Not Found"),
                       ("/dir/parent/up.txt", b"404 Not Found"), ("/dir/parent/x.gif", b"GIF89a fake\n"),
                       ("/alias.css", b"body { color: red }\n")]:
    status, _, body = curl(path)
    check("link " + path, body == expected, (status, body))

# Another site's page in the developer's browser reaches nothing.
check("foreign host", curl("/var/a", "-H", "Host: evil.example")[0] == "HTTP/1.1 403")
check("rebound host", curl("/var/a", "-H", "Host: evil.example:%d" % port)[0] == "HTTP/1.1 403")
check("localhost", curl("/var/a", "-H", "Host: localhost:%d" % port)[2] == b"1")
status, _, _ = curl("/lua/show", "-H", "Origin: http://evil.example", "--data-binary", "x = 666")
check("foreign origin", status == "HTTP/1.1 403", status)
status, _, body = curl("/lua/show", "-H", "Origin: http://127.0.0.1:%d" % port, "--data-binary", "x = 1")
check("own origin", (status, body) == ("HTTP/1.1 200", b"x=1"), (status, body))
status, _, body = curl("/lua/show", "--data-binary", "x = x + 1")
check("lua show", body == b"x=2", body)
status, _, body = curl("/lua/show", "--data-binary", "this is not lua")
check("broken lua", status == "HTTP/1.1 200" and b"x=" not in body and body != b"", body)
check("lua nosuch", "指定されたfunctionが見つかりません".encode() in curl("/lua/nosuch", "--data-binary", "y=1")[2])
check("lua alone", curl("/lua", "--data-binary", "x = 10")[2] == b"")
check("lua ran alone", curl("/lua/show", "--data-binary", "")[2] == b"x=10")
check("post other", curl("/other", "--data-binary", "x = 99")[2] == b"")

# Raw requests: pipelined, split at every byte, methods.
received, closed = raw(b"GET /var/a HTTP/1.1\r\n\r\nGET /var/ HTTP/1.1\r\n\r\n")
bodies = [part.split(b"\r\n\r\n", 1)[1][:9] for part in received.split(b"HTTP/1.1 ")[1:]]
check("pipelined", bodies == [b"1", b"undefined"], received)
received, _ = raw(b"get /var/a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", pause=0.005, piece=1)
check("split at every byte", received.startswith(b"HTTP/1.1 200\r\n") and received.endswith(b"\r\n\r\n1"), received)
received, closed = raw(b"PUT /var/a HTTP/1.1\r\n\r\n")
check("PUT", received.startswith(b"HTTP/1.1 405 Method Not Allowed\r\n") and b"\r\nAllow: GET, POST\r\n" in received
      and closed, received)
received, closed = raw(b"POST /lua/show HTTP/1.1\r\n\r\nx = 5")
check("POST without length", received.startswith(b"HTTP/1.1 411 Length Required\r\n") and closed, received)
# The connection stays open unless the client asks for its end.
for request, ends in [(b"GET /var/a HTTP/1.1\r\n\r\n", False), (b"GET /var/a HTTP/1.1\r\nConnection: close\r\n\r\n", True),
                      (b"GET /var/a HTTP/1.0\r\n\r\n", True)]:
    received, closed = raw(request)
    check("ends: %r" % request, received.endswith(b"\r\n\r\n1") and closed == ends, (received, closed))
received, closed = raw(b"POST /lua/show HTTP/1.1\r\nContent-Length: 0\r\n\r\n")
check("POST length 0", received.endswith(b"\r\n\r\nx=10"), received)

# Posted Lua ends the game's wait; the shell reaps the engine.
check("quit", curl("/lua/quit", "--data-binary", "")[2] == b"bye")
debug_drive.finish("debug_server")
