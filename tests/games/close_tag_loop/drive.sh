# The player closes the busy game's window; it must end within a few seconds.
set -eu
. "$1/player.sh"
reached looping
game_window
press alt+F4
tries=100
while kill -0 "$VELMORA_PID" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || { echo "player: the busy game did not close within 5 s" >&2; exit 1; }
    sleep 0.05
done
