# The bundled demo, copied beside this test's own boot script and settings
# (which win): capture.iet sets up the captures and jumps to the demo.
set -eu
demo="$1/../../demo"
for file in "$demo"/*; do
    [ -e "$(basename "$file")" ] || cp -r "$file" .
done
