# The player: the broken link, the layer whose handler leads nowhere, then
# the working link, which must still answer.
set -eu
. "$1/player.sh"
reached "[stop]"
game_window
click 30 12
reached '(no label "nowhere"'
click 270 190
reached '(no label "missing"'
click 30 36
