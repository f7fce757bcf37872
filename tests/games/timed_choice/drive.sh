# The player of the timed choice: lets the first choice run out, then clicks
# "The blue door", the third line of the text, while the second one waits.
set -eu
. "$1/player.sh"
reached '[wait time="3000"]'
game_window
reached 'trophy pass="first"' 10
reached_again '[wait time="3000"]' 1
click 80 100  # its middle: the line runs from y 88 to about 115
