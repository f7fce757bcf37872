# The game went on past its refused threads, the GPU driver's among them,
# and the SIGTERM ended it through its close's saves with status 0; the
# watchdog, which had no thread either, keeps its time with a timer.
set -eu
test -f autosave.dat && test -f saveg.dat
sh "$1/signal_saved.sh"
! grep -q "watchdog" stderr.log
