# The game is a Shift_JIS one (no CHARSET): its scripts are kept here in
# UTF-8 and converted; the pictures; the player's camera.
set -eu
for script in main.iet rclick.iet second/resume.iet; do
    iconv -f UTF-8 -t CP932 "$script" >"$script.sjis" && mv "$script.sjis" "$script"
done
PYTHONPATH="$1" python3 "$1/scene_pictures.py"
cp "$1/player_camera.lua" camera.lua
