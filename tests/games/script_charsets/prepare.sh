# The scripts in the wrong charset, and the stray lead byte 0x81 followed by
# a quote, are written here as bytes.
set -eu
printf '[print data="H\201"][rt]\n[print data="after"]\n[return]\n' >stray.iet
printf '; Saved as Shift_JIS.\n[print data="ようこそ"]\n[return]\n' | iconv -f UTF-8 -t CP932 >second/sjis.iet
