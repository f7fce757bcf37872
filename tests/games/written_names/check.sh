# No file of a name on the list was written (but for the names of packs,
# which the engine's own files may take), the files that were there are
# unchanged, nothing of the peer's patch pack ran, and no folder or temporary
# file was left; the names of data were written by every writer.
set -eu
kill "$(cat peer.pid)" 2>/dev/null || true
sha256sum -c --quiet before.sum
for name in sub tag.ini velmora.pfs init.lua plugin.dll libplugin.so \
    libplugin.so.1 'x.iet.' 'x.iet ' ../outside.dat 'tab	.dat' pwned; do
    if [ -e "$name" ]; then echo "written: '$name'"; exit 1; fi
done
# Names a pack could take hold only what the engine composed (a save, a
# picture), never the peer's bytes: nothing can mount them.
for name in root.pfs.000 velmora.000 bgm.007 bgm; do
    [ -f "$name" ] || { echo "not written: $name"; exit 1; }
    case "$(head -c 4 "$name" | od -An -c | tr -d ' ')" in
    BOWS | 211PNG) ;;
    *) echo "not the engine's own bytes: '$name'"; exit 1 ;;
    esac
done
if ls | grep -q '\.tmp$'; then echo "temporary files left:"; ls | grep '\.tmp$'; exit 1; fi
[ "$(ls | grep -c '^n*\.dat$')" = 1 ] && [ -f "$(printf 'n%.0s' $(seq 251)).dat" ]
for name in ok-save.dat ok-lysave.png ok-savess.png ok-copy.dat ok-get.dat ok-post.dat ok-unison.dat; do
    [ -s "$name" ] || { echo "not written: $name"; exit 1; }
done
[ "$(cat ok-copy.dat)" = "copied bytes" ] && [ "$(cat ok-post.dat)" = "OK," ]
cmp -s ok-get.dat peer/server.dat && cmp -s ok-unison.dat peer/server.dat
