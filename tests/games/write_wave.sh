#!/bin/sh
# Writes a 16-bit mono 44100 Hz WAVE file holding a 441 Hz square wave:
#   write_wave.sh FILE PERIODS   (one period is 100 frames, 2.3 ms)
set -eu
file="$1"; periods="$2"
# The little-endian bytes of a number, as printf escapes.
le() {
    value=$1; count=$2; out=""
    while [ "$count" -gt 0 ]; do
        out="$out\\$(printf %o $((value & 255)))"
        value=$((value >> 8)); count=$((count - 1))
    done
    printf "$out"
}
bytes=$((periods * 200))
period=$(mktemp)
trap 'rm -f "$period"' EXIT
i=0
while [ $i -lt 50 ]; do printf '\000\040' >>"$period"; i=$((i + 1)); done  # +8192
while [ $i -lt 100 ]; do printf '\000\340' >>"$period"; i=$((i + 1)); done  # -8192
{
    printf 'RIFF'; le $((36 + bytes)) 4; printf 'WAVE'
    printf 'fmt '; le 16 4; le 1 2; le 1 2; le 44100 4; le 88200 4; le 2 2; le 16 2
    printf 'data'; le $bytes 4
    i=0
    while [ $i -lt "$periods" ]; do cat "$period"; i=$((i + 1)); done
} >"$file"
