# Every line of the log is UTF-8 holding its text: nothing was replaced on the
# way (no U+FFFD), whatever the engine converted.
set -eu
python3 - <<'PY'
log = open("actual.log", "rb").read()
text = log.decode("utf-8")  # strict: a byte that is not UTF-8 fails here
assert "\ufffd" not in text, "a replaced character in the log"
PY
