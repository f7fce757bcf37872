# A movie of a second (30 frames at 30 a second), made here.
set -eu
"$VELMORA_THEORA_FILE" clip.ogv 30 30
