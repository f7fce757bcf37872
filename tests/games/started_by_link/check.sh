# Started through a symbolic link in another folder, the program takes the
# game of the link's folder, not the one beside the file it links to.
set -eu
mkdir linked
cp system.ini linked/
printf '[debugprint level=1 data="the game beside the link"]\n[exit]\n' >linked/main.iet
ln -s "$PWD/velmora" linked/velmora
(cd / && timeout 60 "$OLDPWD/linked/velmora" >"$OLDPWD/linked.log" 2>&1) || { cat linked.log >&2; exit 1; }
grep -qx 'main.iet(1): the game beside the link' linked.log || { echo "the linked start ran another game:" >&2; cat linked.log >&2; exit 1; }
