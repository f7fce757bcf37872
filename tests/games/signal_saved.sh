# For check.sh of a game that a termination signal ends (in its folder):
# the engine ended by itself and saved as at a close.
set -eu
test "$(cat exit_status)" = 0
sh "$(dirname "$0")/saved_at_close.sh"
