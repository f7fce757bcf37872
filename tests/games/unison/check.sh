# The server's copy replaced the local save, the peer saw the two requests of
# the first exchange and none of the refused one, and the password never
# reached the log or standard error.
set -eu
kill "$(cat peer.pid)" 2>/dev/null || true
[ "$(cat a.dat)" = "server copy" ]
[ -f peer/request-2.bin ] && [ ! -e peer/request-3.bin ]
head -n 1 peer/request-1.bin | grep -q '^GET /sync.php?mode=info&appname=%67%61%6D%65&id=%70%6C%61%79%65%72&pass=%68%75%6E%74%65%72%32&filename=%61%2E%64%61%74 HTTP/1.1'
! grep -q hunter2 actual.log stderr.log
