# The player: hides the window with Space and brings it back with a click,
# then, on the next page, opens the back-log with Up and closes it with
# Escape. The character is shot each time it should be there and not.
set -eu
. "$1/player.sh"
fade() { sleep 1.3; }   # hidden layers fade out and in over a second
reached "[@]"
game_window
fade
shoot shown
press space
fade
shoot hidden
click 160 120
fade
shoot back
click 160 120
reached_again "[@]" 1
fade
press Up
fade
shoot backlog
press Escape
fade
shoot closed
click 160 120
