# A UTF-8 game whose script names files in bytes that are not UTF-8, as a
# foreign or damaged name would: a Shift_JIS name, an overlong slash, a
# surrogate. The log says first that the script is not UTF-8, then shows
# each bad byte as U+FFFD and stays UTF-8.
set -eu
printf '[call file="\202\240"]\n[jump file="a\300\257b"]\n[call file="\355\240\200"]\n' > main.iet
