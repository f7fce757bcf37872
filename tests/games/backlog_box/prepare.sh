# The guide's back-log in a box of its own (docs_examples.py), played by main.iet.
set -eu
python3 "$1/../docs_examples.py" extract "$1/../../docs" backlog_box
