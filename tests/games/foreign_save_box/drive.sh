# The player answers each question: Escape for the other player's global
# file, Enter (the default: no) for their system file, then for the slot
# Escape, Enter, and last a click on OK.
set -eu
. "$1/player.sh"
caption="セーブデータの確認"
# box: waits for the window of a box other than the last one ($id, which
# may not be gone yet), focuses it and makes it $id; 10 s at most.
id=""
box() {
    for attempt in $(seq 100); do
        for found in $(xdotool search --onlyvisible --name . 2>/dev/null); do
            if [ "$found" != "$id" ] && [ "$(xdotool getwindowname "$found" 2>/dev/null)" = "$caption" ]; then
                xdotool windowfocus --sync "$found" 2>/dev/null || xdotool windowfocus "$found"
                id=$found
                return 0
            fi
        done
        sleep 0.1
    done
    echo "player: no new window named $caption" >&2
    return 1
}
# answer KEY TEXT: the box's answer by a key, and the line the game then logs.
answer() {
    box
    press "$1"
    reached "$2"
}
answer Escape 'saveg.dat: the save file was not loaded'
answer Return 'system.dat: the save file was not loaded'
reached '[load file="elsewhere.dat"]'
answer Escape 'not loaded after Escape'
answer Return 'not loaded after Enter'
box
# OK is the left of the two buttons centred in the bar at the box's bottom
# (60 pixels high, buttons 28 high): a point well inside it whatever the
# width of the Cancel button's label.
eval "$(xdotool getwindowgeometry --shell "$id")"
xdotool mousemove --window "$id" $((WIDTH / 2 - 82)) $((HEIGHT - 30))
sleep 0.1
xdotool click 1
reached 'resumed from the save from elsewhere'
