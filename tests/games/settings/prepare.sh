# The guide's settings screen (docs_examples.py), played by start.iet, and
# its pictures: a grey track of 300 by 20 pixels and a white knob of 10 by 20.
set -eu
python3 "$1/../docs_examples.py" extract "$1/../../docs" settings
PYTHONPATH="$1" python3 -c 'import png_data
png_data.write("track.png", 300, 20, 2, lambda x, y: (96, 96, 96))
png_data.write("knob.png", 10, 20, 2, lambda x, y: (255, 255, 255))'
