# A fake desktop opener first in PATH: it writes down how many arguments it
# got and each one in brackets, and which descriptors beyond the standard
# three it holds, and says something on its standard output.
set -eu
mkdir -p bin
cat >bin/xdg-open <<SCRIPT
#!/bin/sh
echo "the opener speaks"
for fd in 3 4 5 6 7 8 9; do [ -e /proc/\$\$/fd/\$fd ] && echo "\$fd"; done >"$PWD/descriptors.txt"
{ echo "\$#"; for a in "\$@"; do echo "[\$a]"; done; } >"$PWD/opened.tmp"
mv "$PWD/opened.tmp" "$PWD/opened.txt"
SCRIPT
chmod +x bin/xdg-open
