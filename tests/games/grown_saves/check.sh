# Each growth is bounded where play made it: the saves, unsigned as another
# computer would see them, keep within what a load from elsewhere may cost.
set -eu
python3 - <<'PY'
for name in ("handlers.dat", "fonts.dat", "stamps.dat"):
    with open(name, "rb") as file:
        data = file.read()
    assert data[-24:-20] == b"VSIG", name  # the mark, then the 20 bytes of the signature
    with open(name, "wb") as file:
        file.write(data[:-24])
PY
VELMORA_TRUST_FOREIGN_SAVES=1 "$VELMORA_LOAD_CHECK" .
