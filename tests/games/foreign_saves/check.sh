# The player's other slot and the game's files are as they were; the global
# file holds no variable that a save named or made.
set -eu
[ "$(cat victim.dat)" = precious ]
for file in main.iet macro.iet menu.iet resume.iet system.ini; do cmp "$file" "$1/foreign_saves/$file"; done
python3 - <<'PY'
import zlib
body = zlib.decompressobj().decompress(open("saveg.dat", "rb").read()[12:])
for name in (b"g.madebysave", b"g.typed", b"g.unlocked_all", b"g.year"):
    assert name not in body, name
assert b"keep.dat" in body
PY
