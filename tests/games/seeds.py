# The command line the generators of random games share:
#   python3 GENERATOR.py ENGINE FIRST_SEED COUNT [KEEP_FOLDER]
# Each seed is played by the generator's run_seed(engine, seed, keep), which
# returns its failures; every seed's outcome goes to standard error, and the
# exit status is 1 when any seed failed.
import os
import sys
import time


def main(run_seed):
    engine, first, count = os.path.abspath(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    keep = sys.argv[4] if len(sys.argv) > 4 else None
    failed = 0
    for seed in range(first, first + count):
        started = time.time()
        failures = run_seed(engine, seed, keep)
        print("seed %d: %s (%.1f s)" % (seed, "; ".join(failures) if failures else "ok", time.time() - started),
              file=sys.stderr)
        failed += bool(failures)
    sys.exit(1 if failed else 0)
