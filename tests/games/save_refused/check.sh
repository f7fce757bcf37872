# The player's boxes hold the reason, and say the old file is kept only for
# the name that had one.
set -eu
python3 - <<'PY'
text = open("stderr.log", encoding="utf-8").read()
kept = "セーブエラー: セーブデータを書き込めませんでした。前のデータはそのまま残っています。\nmain.iet\n(the engine would run it as a tag script)\n"
new = "セーブエラー: セーブデータを書き込めませんでした。\nnew.iet\n(the engine would run it as a tag script)\n"
assert kept in text, text
assert new in text, text
PY
test ! -e new.iet
