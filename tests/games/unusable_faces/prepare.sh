# A font file that is no font: a few bytes of text.
set -eu
printf 'not a font\n' >broken.ttf
