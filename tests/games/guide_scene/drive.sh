# The player of the guide's scene: reads the first page, hides the window
# with Space (a letter key does not bring it back, Enter does), chooses the
# hill by clicking its link, opens the back-log with Up and closes it with
# Escape, and clicks through the save and the load to the end. A click while
# the characters still fade in only shows them all, so each page is given
# the time to show itself first.
set -eu
. "$1/player.sh"
fade() { sleep 1.2; }   # hidden layers fade in and out over a second
shown() { sleep 2; }    # the characters fade in 30 ms one after another
reached "[@]"
game_window
shown
shoot first
press space
fade
shoot hidden
press b
fade
shoot still_hidden
press Return
fade
shoot shown
click 320 200
reached "[stop]"
shown
shoot choice
click 80 407  # "Up the hill", the third line of the text box
reached_again "[@]" 1
shown
press Up
fade
shoot backlog
press Escape
fade
click 320 200
reached_again "[@]" 2  # "Saved."
shown
click 320 200
reached_again "[@]" 3  # "Loaded."
shown
shoot loaded
click 320 200
reached_again "[@]" 4  # "Goodbye!"
shown
click 320 200
