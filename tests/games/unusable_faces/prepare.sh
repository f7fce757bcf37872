# A font file that is no font: a few bytes of text.
set -eu
printf 'not a font\n' >broken.ttf
# Faces that draw no glyph here (tests/fixtures/text/make_drawless_fonts.py).
cp "$1/../fixtures/text/bitmap_strikes.ttf" "$1/../fixtures/text/svg_pictures.ttf" .
