# The scripts in the wrong charset, and the stray lead byte 0x81 followed by
# a quote, are written here as bytes; so are those in UTF-16 and UTF-32,
# each with its byte-order mark.
set -eu
printf '[print data="H\201"][rt]\n[print data="after"]\n[return]\n' >stray.iet
printf '; Saved as Shift_JIS.\n[print data="ようこそ"]\n[return]\n' | iconv -f UTF-8 -t CP932 >second/sjis.iet
python3 -c 'text = "\ufeff[print data=\"wide\"]\n[return]\n"
for name, codec in ("utf16", "utf-16-le"), ("utf32", "utf-32-be"), ("second/wide", "utf-16-be"):
    open(name + ".iet", "wb").write(text.encode(codec))'
