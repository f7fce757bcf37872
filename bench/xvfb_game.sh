# Sourced by the benchmarks that run the built engine ($program) on a game
# of their own under an Xvfb of their own: makes the game folder ($game) with
# a copy of the program in it, starts Xvfb on the first free display number
# ($display), and at exit ends the engine run ($pid, when set) and Xvfb and
# removes the folder.
[ -x "$program" ] || { echo "no engine at $program: build it first (cmake --build build --target velmora)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is needed (scripts/setup.sh installs it)" >&2; exit 1; }

game=$(mktemp -d)
xvfb=""
pid=""
trap 'kill $pid $xvfb 2>/dev/null; rm -rf "$game"' EXIT INT TERM
cp "$program" "$game/velmora"

# A display number of our own: the first one with no lock file.
display=90
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
