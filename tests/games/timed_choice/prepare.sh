# The guide's timed choice (docs_examples.py), played by main.iet.
set -eu
python3 "$1/../docs_examples.py" extract "$1/../../docs" timed_choice
