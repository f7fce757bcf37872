# The player of the guide's scene with its settings: reads the first page,
# opens the settings with S at that click wait and goes back with "Back",
# then clicks through the scene to its end. A click while the characters
# still fade in only shows them all, so each page is given the time to show
# itself first.
set -eu
. "$1/player.sh"
shown() { sleep 2; }    # the characters fade in 30 ms one after another
reached "[@]"
game_window
shown
shoot first
press s
reached "[stop]"
shown
shoot settings
click 60 148  # "Back", the fifth line of the settings
reached '[scetween mode="init" type="in"]'
shown
shoot back
click 320 200
reached_again "[stop]" 1
shown
click 80 407  # "Up the hill", the third line of the text box
# The rest of the scene: the hill, "Saved.", "Loaded." and "Goodbye!", each
# page clicked on once it has shown itself.
for page in 1 2 3 4; do
    reached_again "[@]" "$page"
    shown
    click 320 200
done
