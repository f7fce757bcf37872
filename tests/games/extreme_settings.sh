#!/bin/sh
# Numbers at the edges of an int (2^31 and 2^63 either way, NaN) in every
# numeric setting of system.ini: the engine starts, draws a layer and ends by
# itself, or refuses a window of a size below 0 with its startup error;
# nothing overflows before it is checked (the sanitizer build stops at the
# first that does). Argument: the engine binary.
set -u
engine="$1"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cp "$engine" "$root/velmora"
cd "$root"
printf '[lyc id=a width=8 height=8 color=ff0000]\n[flip]\n[wait time=50]\n' >main.iet
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless VELMORA_NO_MESSAGEBOX=1
export XDG_DATA_HOME="$root/data"  # the save-signing key, never in the real home
failed=0

# play EXPECTED SETTINGS...: one run with these [WINDOWS] lines; EXPECTED is
# "ends" (status 0) or "refused" (status 1, the window's startup error).
play() {
    expected="$1"; shift
    printf '[WINDOWS]\nBOOT=main\nCHARSET=UTF-8\n' >system.ini
    for line in "$@"; do printf '%s\n' "$line" >>system.ini; done
    status=0
    timeout 60 ./velmora >stdout.log 2>stderr.log || status=$?
    verdict=ok
    if grep -q "runtime error\|Sanitizer" stderr.log; then
        verdict="a sanitizer's report"
    elif [ "$expected" = ends ] && [ "$status" -ne 0 ]; then
        verdict="exit $status, not 0"
    elif [ "$expected" = refused ] && { [ "$status" -ne 1 ] || ! grep -q "ウィンドウの生成に失敗しました" stderr.log; }; then
        verdict="exit $status without the window's startup error"
    fi
    if [ "$verdict" != ok ]; then
        echo "$* ($expected): $verdict; standard error:" >&2
        cat stderr.log >&2
        failed=1
    fi
}

# The size of the window and of the logical screen.
for size in "-2147483648 -2147483648" "-2147483648 240" "320 -2147483648" "0 -5" "-9223372036854775808 0"; do
    set -- $size
    play refused "WIDTH=$1" "HEIGHT=$2"
done
for size in "2147483648 240" "320 9223372036854775808" "2147483647 2147483647" "2147483648 0" "0 2147483648" \
            "nan nan"; do
    set -- $size
    play ends "WIDTH=$1" "HEIGHT=$2"
done
# Every other numeric setting at once, on the software renderer (which does
# not fit a window too large: the sizes are the GPU renderer's).
for value in -2147483648 2147483648 9223372036854775808 nan; do
    play ends WIDTH=320 HEIGHT=240 FORCE_SOFTWARE_RENDER=1 "SURFACE_CACHE_SIZE=$value" "FONT_CACHE_SIZE=$value" \
        "POWER_SAVING=$value" "DEBUG_MODE=$value" "DEBUG_LEVEL=$value" "SAVEPATH_CSIDL=$value"
done
exit $failed
