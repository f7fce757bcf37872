# Valid pictures whose decodes take seconds: the largest picture, black, in
# 16-bit colour with alpha and as a 16-bit grey mask, both interlaced, each
# row under the Paeth filter.
set -eu
PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="$1" python3 -c "from png_data import write_heavy
write_heavy('heavy.png', 8192, 4096, 6)
write_heavy('mask.png', 8192, 4096, 0)"
