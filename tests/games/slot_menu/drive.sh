# The player: clicks slot 2 in the menu to save, then in the menu to load,
# which is shot first.
set -eu
. "$1/player.sh"
reached "the save menu"
sleep 1
game_window
sleep 0.5
click 300 232
reached "the load menu"
sleep 1.5
shoot menu
click 300 232
