# Every page ends as the page shown without an effect: no glyph left
# transparent, moved, scaled or turned.
set -eu
PYTHONPATH="$1" python3 - <<'PY'
from captures import Capture, difference
plain = Capture("save/plain.png")
assert plain.count(lambda p: min(p) > 200) > 500, "the page shown at once shows no text"
failed = []
for name in ("one", "two_alike", "slide_and_fades", "words_and_turns", "after_out", "shown_again"):
    beyond, worst = difference(plain, Capture("save/%s.png" % name))
    if beyond:
        failed.append("%s: %d pixels differ from the page at rest, by up to %d" % (name, beyond, worst))
assert not failed, "\n".join(failed)
PY
