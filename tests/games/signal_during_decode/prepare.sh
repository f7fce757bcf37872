# A valid picture whose decode takes seconds: the largest one, grey, its AC
# coefficients sent each on its own, a bit at a time from bit 5 (379 scans
# of a few bytes, each going over the whole picture).
set -eu
PYTHONDONTWRITEBYTECODE=1 python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import jpeg_data
jpeg_data.progressive_grey('heavy.jpg', 8192, 4096, 5)" "$1"
