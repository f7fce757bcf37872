# The scripts are kept here in UTF-8 (*.txt) and become the game's Shift_JIS
# scripts (*.iet), the second run's too.
set -eu
printf 'not a font' > 壊れた.ttf  # a font file that FreeType cannot read
for source in *.txt second/*.txt; do sh "$1/to_shift_jis.sh" "$source" "${source%.txt}.iet"; done
