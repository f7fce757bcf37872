# The game went on past its refused threads, and the SIGTERM ended it
# through its close's saves with status 0; standard error said that the
# watchdog had no thread.
set -eu
test -f autosave.dat && test -f saveg.dat
sh "$1/signal_saved.sh"
grep -q "no thread for its watchdog" stderr.log
