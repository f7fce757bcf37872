# A peer whose "downloads" are script text with Lua in it, hand-made saves
# that name the files downloaded from it as their script, one that names the
# game's own script, and a folder where a slot save would have to go.
set -eu
mkdir peer slot.dat
printf '[lua]\nio.open("pwned", "w"):close()\n[/lua]\n[trophy ran="downloaded"]\n' >peer/server.dat
TZ=UTC timeout 60 python3 -u "$1/../fixtures/save/unison_server.py" peer OK,300 file OK, >port.txt 2>/dev/null &
echo $! >peer.pid
for i in $(seq 100); do [ -s port.txt ] && break; sleep 0.1; done
port=$(head -n 1 port.txt)
sed -i "s/@PORT@/$port/g" main.iet expected.log
python3 "$1/../fixtures/save/crafted_save.py" by-unison.dat a.dat 0
python3 "$1/../fixtures/save/crafted_save.py" by-http.dat b.dat 0
python3 "$1/../fixtures/save/crafted_save.py" outside.dat main.iet 99
python3 "$1/../fixtures/save/crafted_save.py" own.dat main.iet 10
