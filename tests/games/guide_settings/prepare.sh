# The guide's whole scene with its settings recipe, as a game maker puts the
# two together: the scene as the guide_scene game takes it (with the trace
# and the player's camera), and the recipe's start code run when the game
# starts (here start.iet, called by the boot script before the scene), which
# adds the text speed's fade to the scene's own and sets the key that opens
# the settings.
set -eu
sh "$1/guide_scene/prepare.sh" "$1"
mkdir recipe
(cd recipe && python3 "$1/../docs_examples.py" extract "$1/../../docs" settings)
mv recipe/main.iet start.iet
mv recipe/settings.iet settings.iet
rmdir recipe
PYTHONPATH="$1" python3 -c 'import png_data
png_data.write("track.png", 300, 20, 2, lambda x, y: (96, 96, 96))
png_data.write("knob.png", 10, 20, 2, lambda x, y: (255, 255, 255))'
