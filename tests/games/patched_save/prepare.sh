# The story of docs/saves.md as released (story.iet) and as patched
# (second/story.iet, which the second run copies over it).
set -eu
python3 "$1/../docs_examples.py" extract "$1/../../docs" patched_save
