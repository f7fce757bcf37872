# A small picture for the layers.
set -eu
PYTHONPATH="$1" python3 -c "from png_data import write
write('pic.png', 16, 8, 6, lambda x, y: (200, 100, 50, 255 - 8 * x))"
