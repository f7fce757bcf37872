# The examples of docs/, each put into the file its marker names
# (docs_examples.py), and the pictures they show.
set -eu
python3 "$1/../docs_examples.py" extract "$1/../../docs" docs_examples
PYTHONPATH="$1" python3 -c 'import png_data
png_data.write("garden.png", 64, 48, 2, lambda x, y: (40, 120, 40))
png_data.write("aoi.png", 32, 64, 6, lambda x, y: (240, 200, 200, 255))'
