#!/bin/sh
# Runs every libFuzzer target of a fuzz build for a bounded number of inputs,
# starting from its seeds in tests/fuzz/seeds/<target>/ when there are any,
# as many targets at once as there are jobs (default: one a core).
# The image and movie readers decode into real surfaces: one allocation may
# be as large as the largest picture (128 MiB) and a decoder's frames, and
# no more, so that a size that passes a header check but takes gigabytes
# fails the run; the others get far less. A slot save's load boots and
# rebuilds a whole scene, whose layers may each be one largest picture: it
# takes a tenth of the inputs, as each is a hundred times the work.
#   run_fuzzers.sh BUILD RUNS [JOBS]
set -eu
build="$1"; runs="$2"; jobs="${3:-$(nproc)}"
root=$(cd "$(dirname "$0")/.." && pwd)

# One target: its inputs, and the end of its log when it fails.
if [ "$build" = --one ]; then
    target="$runs"; runs="$jobs"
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
    status=0
    "$target" -runs="$inputs" -max_len=65536 -rss_limit_mb=2048 -malloc_limit_mb="$malloc" -timeout=10 \
        -print_final_stats=0 "$corpus" >"$corpus.log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { echo "fuzz: $name failed:"; tail -50 "$corpus.log"; }
    rm -rf "$corpus" "$corpus.log"
    exit "$status"
fi

targets=$(for target in "$build"/tests/fuzz/fuzz_*; do if [ -x "$target" ]; then echo "$target"; fi; done)
[ -n "$targets" ] || { echo "fuzz: no targets yet"; exit 0; }
echo "$targets" | xargs -P "$jobs" -I {} sh "$0" --one {} "$runs"
