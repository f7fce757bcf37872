# The player of the settings screen: drags the music's knob (at its right
# end, 1000) past the track's left end, and the text speed's (at 30 of 100)
# past its right end, then clicks "Back", the fifth line.
set -eu
. "$1/player.sh"
reached "[stop]"
game_window
drag() {
    xdotool mousemove --window "$window" "$1" "$2" mousedown 1
    sleep 0.2
    xdotool mousemove --window "$window" "$3" "$2"
    sleep 0.2
    xdotool mouseup 1
    settle
}
drag 535 52 200
drag 330 124 600
click 60 148
