# Data of a version this engine does not read, and a boot script long enough
# to take the engine a little while to read.
set -eu
printf 'BOWXnot a save of ours' >system.dat
python3 -c 'print("[trophy at=\"never: the signal came before the first tag\"]\n" * 200000, end="")' >>main.iet
