# The player answers each question with Escape or Enter: the other user's
# global file, system file, then the slot twice.
set -eu
. "$1/player.sh"
answer() {
    named "セーブデータの確認"
    press "$1"
    reached "$2"
}
answer Escape 'saveg.dat: the save file was not loaded'
answer Return 'system.dat: the save file was not loaded'
reached '[load file="elsewhere.dat"]'
answer Escape 'not loaded after Escape'
answer Return 'not loaded after Enter'
