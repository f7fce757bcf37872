# The signal ended the game with status 0 and the close's global and system
# files: saveg.dat holds the progress made after the refused save. Neither
# refused save left a file, nor a temporary one.
set -eu
sh "$1/signal_saved.sh"
python3 "$1/global_value.py" g.progress 3
python3 - <<'PY'
import os
left = sorted(name for name in os.listdir(".") if name.endswith(".dat") or name.endswith(".tmp"))
assert left == ["saveg.dat", "small.dat", "system.dat"], left
PY
