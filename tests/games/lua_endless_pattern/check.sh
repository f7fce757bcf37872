# Ended by the watchdog (the signal's status), which said so.
set -eu
test "$(cat exit_status)" = 143 || { echo "exit status $(cat exit_status), not 143" >&2; exit 1; }
grep -q "did not answer the termination signal" stderr.log || { echo "the watchdog said nothing" >&2; exit 1; }
