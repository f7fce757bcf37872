# The game is the whole scene of docs/guide.md, taken from the guide itself:
# each fenced block after a "<!-- scene: NAME -->" line is appended to NAME.
# Only two things are added for the test: the trace (level 3) and a boot
# script that starts the player's camera before it goes to the scene.
set -eu
python3 - "$1/../../docs/guide.md" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
parts = re.findall(r"<!-- scene: (\S+) -->\n```[a-z]*\n(.*?)```", text, re.S)
assert {name for name, _ in parts} == {"system.ini", "macro.iet", "main.iet"}, "the guide's scene is not whole"
for name, block in parts:
    with open(name, "a", encoding="utf-8") as out:
        out.write(block)
PY
sed -i 's/^DEBUG_LEVEL=1$/DEBUG_LEVEL=3/' system.ini
grep -q '^DEBUG_LEVEL=3$' system.ini
echo 'BOOT=camera.iet' >>system.ini
cp "$1/player_camera.lua" camera.lua
