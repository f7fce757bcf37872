#!/bin/sh
# Runs every libFuzzer target of a fuzz build for a bounded number of inputs,
# starting from its seeds in tests/fuzz/seeds/<target>/ when there are any.
# The image and movie readers decode into real surfaces: one allocation may
# be as large as the largest picture (128 MiB) and a decoder's frames, and
# no more, so that a size that passes a header check but takes gigabytes
# fails the run; the others get far less. A slot save's load boots and
# rebuilds a whole scene, whose layers may each be one largest picture: it
# takes a tenth of the inputs, as each is a hundred times the work.
set -eu
build="$1"; runs="$2"
root=$(cd "$(dirname "$0")/.." && pwd)
found=0
for target in "$build"/tests/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    found=1
    name=$(basename "$target")
    corpus=$(mktemp -d)
    seeds="$root/tests/fuzz/seeds/$name"
    [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
    inputs=$runs
    case "$name" in
        fuzz_png|fuzz_jpg|fuzz_psd|fuzz_mja|fuzz_theora) malloc=512 ;;
        fuzz_slot_save) malloc=160; inputs=$((runs / 10)) ;;
        *) malloc=64 ;;
    esac
    echo "fuzz: $name ($inputs runs)"
    "$target" -runs="$inputs" -max_len=65536 -rss_limit_mb=2048 -malloc_limit_mb="$malloc" -timeout=10 \
        -print_final_stats=0 "$corpus" >"$corpus.log" 2>&1 || { tail -50 "$corpus.log"; exit 1; }
    rm -rf "$corpus" "$corpus.log"
done
[ "$found" = 1 ] || echo "fuzz: no targets yet"
