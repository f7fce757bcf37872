# Starts the recording peer on a free port (it quits by itself within a
# minute; check.sh ends it sooner) and writes its port into the script and
# the expected log.
set -eu
mkdir peer
printf 'server copy' >peer/server.dat
printf 'old local copy' >a.dat
touch -d @200 a.dat
TZ=UTC timeout 60 python3 -u "$1/../fixtures/save/unison_server.py" peer OK,300 file OK, >port.txt 2>/dev/null &
echo $! >peer.pid
for i in $(seq 100); do [ -s port.txt ] && break; sleep 0.1; done
port=$(head -n 1 port.txt)
sed -i "s/@PORT@/$port/g" main.iet expected.log
