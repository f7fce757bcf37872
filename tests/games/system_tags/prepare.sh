# A fake desktop opener first in PATH: it writes down how many arguments it
# got and each one in brackets.
set -eu
mkdir -p bin
cat >bin/xdg-open <<SCRIPT
#!/bin/sh
{ echo "\$#"; for a in "\$@"; do echo "[\$a]"; done; } >"$PWD/opened.tmp"
mv "$PWD/opened.tmp" "$PWD/opened.txt"
SCRIPT
chmod +x bin/xdg-open
