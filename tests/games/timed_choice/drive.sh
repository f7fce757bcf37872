# The player of the timed choice: lets the first choice run out, then clicks
# "The blue door", the third line of the text, 4.8 s after the second
# question is printed: 1.2 s after it has faded in whole, 1.8 s after three
# seconds counted from the print would have run out.
set -eu
. "$1/player.sh"
reached '[wait time="3000"]'
game_window
reached 'trophy pass="first"' 20
reached_again '[print data="Quick, which door?"]' 1
sleep 4.8
click 80 100  # its middle: the line runs from y 88 to about 115
