# The guide's save and load menu of slots (docs_examples.py), played by
# main.iet under drive.sh; the player's camera.
set -eu
python3 "$1/../docs_examples.py" extract "$1/../../docs" slot_menu
cp "$1/player_camera.lua" camera.lua
