# Data of a version this engine does not read, and a boot script long enough
# that the signal comes while the engine reads it, on any machine: the read
# stops at the signal, so a slow build does not read it all.
set -eu
printf 'BOWXnot a save of ours' >system.dat
python3 -c 'print("[trophy at=\"never: the signal came before the first tag\"]\n" * 200000, end="")' >>main.iet
