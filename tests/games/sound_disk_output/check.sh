# The device's captured output must hold sound: some byte that is not zero.
set -eu
[ -s output.raw ] || { echo "no output captured" >&2; exit 1; }
[ "$(tr -d '\000' <output.raw | head -c 1 | wc -c)" -eq 1 ] || { echo "the output is silent" >&2; exit 1; }
