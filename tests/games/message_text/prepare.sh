# The face of round metrics that the text tests share: "あ" is as wide as
# the size, "A" half as wide.
set -eu
cp "$1/../fixtures/text/metrics.ttf" metrics.ttf
