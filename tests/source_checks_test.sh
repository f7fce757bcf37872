#!/bin/sh
# The source checks themselves: include_order.sh and platform_fence.sh pass
# a small tree that keeps the rules and refuse each way of breaking them,
# including the ways round them (an include that climbs with "..", one in
# angle brackets, a call without the folder).
set -u
checks=$(cd "$(dirname "$0")" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0

# A tree of three libraries that keeps every rule.
base="$root/base"
mkdir -p "$base/platform/sdl" "$base/resources" "$base/engine/resources" "$base/engine/platform"
printf 'platform\nresources\nengine\n' >"$base/library_order.txt"
echo '#pragma once' >"$base/platform/window.h"
echo '#include <SDL.h>' >"$base/platform/sdl/window.cpp"
printf '#pragma once\n#include "platform/window.h"\n#include <cstdint>\n' >"$base/resources/file.h"
echo '#pragma once' >"$base/engine/resources/cache.h"
echo '#pragma once' >"$base/engine/platform/window.h"
printf '#include "engine/resources/cache.h"\n#include "resources/file.h"\n' >"$base/engine/velmora.cpp"

# expect CHECK WANT FILE LINE: CHECK run on a copy of the tree with LINE
# added to FILE (none: on no folder at all) passes (WANT ok) or fails.
expect() {
    check=$1 want=$2 file=$3 line=$4
    tree="$root/tree"
    rm -rf "$tree" && cp -r "$base" "$tree"
    if [ -n "$file" ]; then
        echo "$line" >>"$tree/$file"
        output=$(sh "$checks/$check" "$tree" 2>&1)
    else
        output=$(sh "$checks/$check" 2>&1)
    fi
    status=$?
    case "$want:$status:$output" in
    ok:0:*" ok") ;;
    refused:0:*) echo "$check passed $file: $line"; failures=$((failures + 1)) ;;
    refused:*" ok") echo "$check said ok for $file: $line"; failures=$((failures + 1)) ;;
    refused:*) ;;
    *) echo "$check refused the good tree: $output"; failures=$((failures + 1)) ;;
    esac
}

for check in include_order.sh platform_fence.sh; do
    expect $check ok engine/velmora.cpp '#include <vector>'
    expect $check refused "" ""
done
expect include_order.sh refused resources/file.h '#include "engine/resources/cache.h"'
expect include_order.sh refused resources/file.h '#include "../engine/resources/cache.h"'
expect include_order.sh refused resources/file.h '#include <engine/resources/cache.h>'
expect include_order.sh refused resources/file.h '#include <../engine/resources/cache.h>'
expect include_order.sh refused engine/velmora.cpp '#include <resources/file.h>'
expect include_order.sh refused engine/velmora.cpp '#include "resources/./file.h"'
expect include_order.sh refused engine/velmora.cpp '#include "resources/cache.h"'
expect include_order.sh refused engine/velmora.cpp '#include "missing/file.h"'
expect include_order.sh refused engine/velmora.cpp '#include "platform/window.h"'
expect platform_fence.sh refused resources/file.h '#include <SDL.h>'
expect platform_fence.sh refused resources/file.h '#include "platform/sdl/window.h"'

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "source checks ok"
