# The player. Each step waits for the game to reach a tag (its trace line
# in the log), then gives input; "shoot" asks the game's camera for a
# capture and waits for it. The first run plays and saves; the second
# (booting second/resume.iet) loads.
set -eu
. "$1/player.sh"
fade() { sleep 1.2; }  # the message window's layers fade in and out over a second
if [ -f resume.iet ]; then  # the second run
    reached "[load file=\"slot.dat\"]"
    game_window
    reached_again "main.iet(57): [@]" 1
    echo "title after the load: $(title)"
    [ "$(title)" = "入力試験" ]
    shoot resumed
    press Up
    fade
    shoot log_after_load
    press Escape
    fade
    shoot closed_after_load
    click 160 100
    exit 0
fi
reached "[caption"
game_window
reached "main.iet(28): [@]"
echo "title: $(title)"
[ "$(title)" = "入力試験" ]
click 160 100
reached "main.iet(31): [@]"
press Up
fade
shoot log_first_page
press Escape
fade
click 160 100
reached "main.iet(36): [stop]"
shoot choice
click 60 200
reached "main.iet(41): [@]"
press space
fade
shoot hidden
press Return
fade
shoot shown
click 160 100 3
reached "[trophy at=\"右クリックメニュー\"]"
reached "rclick.iet(4): [@]"
click 160 100 3
reached "rclick.iet(6): [return]"
click 160 100  # back in the click wait the menu was opened from
reached "main.iet(45): [stop]"
press k
reached "[dialog message=\"続けますか？\""
named "確認"
sleep 0.7  # a dialog takes no answer in its first half second
press Escape
game_window
reached "[dialog message=\"名前\""
sleep 0.7
xdotool type --delay 80 ab
settle
shoot name_entry
press Return
reached "main.iet(57): [@]"
press Up
fade
shoot log_before_save
press Up  # one page back, and forward again
shoot log_older
press Down
shoot log_newer
press Down  # past the newest page: the back-log closes
fade
shoot log_paged_out
click 160 100
