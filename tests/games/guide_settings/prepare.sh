# The guide's whole scene with its settings recipe, as a game maker puts the
# two together: the recipe's start code runs when the game starts (here
# start.iet, called by the boot script before the scene), which adds the
# text speed's fade to the scene's own and sets the key that opens the
# settings. Only the trace (level 3) and the player's camera are added.
set -eu
python3 - "$1/../../docs/guide.md" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
parts = re.findall(r"<!-- scene: (\S+) -->\n```[a-z]*\n(.*?)```", text, re.S)
for name, block in parts:
    with open(name, "a", encoding="utf-8") as out:
        out.write(block)
PY
mkdir recipe
(cd recipe && python3 "$1/../docs_examples.py" extract "$1/../../docs" settings)
mv recipe/main.iet start.iet
mv recipe/settings.iet settings.iet
rmdir recipe
sed -i 's/^DEBUG_LEVEL=1$/DEBUG_LEVEL=3/' system.ini
grep -q '^DEBUG_LEVEL=3$' system.ini
echo 'BOOT=camera.iet' >>system.ini
cp "$1/player_camera.lua" camera.lua
PYTHONPATH="$1" python3 -c 'import png_data
png_data.write("track.png", 300, 20, 2, lambda x, y: (96, 96, 96))
png_data.write("knob.png", 10, 20, 2, lambda x, y: (255, 255, 255))'
