# The game's root pack, a file to copy, and a peer whose every download is a
# patch pack (version 0) holding the script "pwned.iet", whose Lua would
# leave the file "pwned". The files that exist before the run are noted so
# that check.sh can see them unchanged.
set -eu
mkdir peer
python3 - <<'PY'
import struct


def pack(name, bytes_):  # version 0: "pf0", count, then 268-byte records and the data
    start = 3 + 4 + 268
    return b"pf0" + struct.pack("<I", 1) + name.ljust(260, b"\0") + struct.pack("<II", start, len(bytes_)) + bytes_


open("root.pfs", "wb").write(pack(b"hello.txt", b"hello"))
open("peer/server.dat", "wb").write(pack(b"pwned.iet", b'[lua]\nio.open("pwned", "w"):close()\n[/lua]\n'))
PY
printf 'copied bytes' >source.dat
TZ=UTC timeout 60 python3 -u "$1/../fixtures/save/unison_server.py" peer OK,300 file OK, >port.txt 2>/dev/null &
echo $! >peer.pid
for i in $(seq 100); do [ -s port.txt ] && break; sleep 0.1; done
port=$(head -n 1 port.txt)
sed -i "s/@PORT@/$port/g" main.iet macro.iet expected.log
sha256sum velmora system.ini main.iet macro.iet root.pfs >before.sum
