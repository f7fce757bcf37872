# Started through a symbolic link in another folder, the program takes the
# game of the link's folder, not the one beside the file it links to.
set -eu
mkdir linked
cp system.ini linked/
printf '[debugprint level=1 data="the game beside the link"]\n[exit]\n' >linked/main.iet
ln -s "$PWD/velmora" linked/velmora
# The log decides, as for every game: a sanitizer build's leak report of the
# system's libraries ends the run with status 1.
status=0
(cd / && timeout 60 "$OLDPWD/linked/velmora" >"$OLDPWD/linked.log" 2>&1) || status=$?
[ "$status" -ne 124 ] || { echo "the linked start did not end within 60 s:" >&2; cat linked.log >&2; exit 1; }
grep -qx 'main.iet(1): the game beside the link' linked.log || { echo "the linked start ran another game:" >&2; cat linked.log >&2; exit 1; }
