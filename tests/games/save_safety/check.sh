# Both downloads arrived, yet no Lua of theirs ran; the player was shown the
# failed save (the message box's text also goes to standard error); the
# global file is still the engine's own.
set -eu
kill "$(cat peer.pid)" 2>/dev/null || true
grep -q 'trophy ran' a.dat
grep -q 'trophy ran' b.dat
[ ! -e pwned ]
grep -q 'セーブデータを書き込めませんでした' stderr.log
[ -d slot.dat ]
[ "$(head -c 4 saveg.dat)" = BOWG ]
