# The long save's body: letters of four kinds at random, which zlib at its
# best compression takes seconds to compress (its matches are many and short).
set -eu
python3 - <<'PY'
import random
r = random.Random(87)
open("letters.txt", "w").write("".join(r.choice("ACGT") for _ in range(1800000)))
PY
