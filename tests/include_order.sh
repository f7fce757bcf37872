#!/bin/sh
# Fails when a file under src/ includes a header of a library that is not
# below its own in src/library_order.txt, or lives in a folder the order
# does not name. So that no include slips past the order, a header of src/
# is included only as "folder/file.h", named from src/: an include that
# climbs with "..", one in angle brackets that names a header of src/, and
# a quoted one that names no file from src/ (or that the compiler would
# find beside the including file first) are refused too.
src="$1"
order="$src/library_order.txt"
if [ -z "$src" ] || [ ! -f "$order" ]; then
    echo "usage: include_order.sh SRC (a folder holding library_order.txt)" >&2
    exit 2
fi
{
    find "$src" -name '*.h' -o -name '*.cpp' | sed "s|^$src/|file |"
    grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]+[">]' "$src" --include='*.h' --include='*.cpp' |
        sed -E "s|^$src/||; s|^([^:]+):([0-9]+):[^\"<]*([\"<])([^\">]+)[\">].*|include \\1 \\2 \\3 \\4|"
} | awk -v order="$order" '
    BEGIN {
        while ((getline line < order) > 0) {
            sub(/#.*/, "", line)
            if (split(line, names, /[ \t]+/) == 0) continue
            level++
            for (i in names) if (names[i] != "") rank[names[i]] = level
        }
    }
    # The library of a path: its longest folder that the order names.
    function library(path,    dir) {
        dir = path
        while (sub(/\/[^\/]*$/, "", dir)) if (dir in rank) return dir
        return ""
    }
    function folder(path) {
        if (!sub(/\/[^\/]*$/, "", path)) return ""
        return path
    }
    function refuse(why) { print $2 ":" $3 ": " why; bad = 1 }
    $1 == "file" {
        exists[$2] = 1
        if (library($2) == "") { print "not in the order: " $2; bad = 1 }
        next
    }
    $1 == "include" { includes[++count] = $0 }
    END {
        for (n = 1; n <= count; n++) {
            $0 = includes[n]
            path = $5
            if (path ~ /(^|\/)\.\.(\/|$)/) { refuse("includes " path ", which climbs out of its folder"); continue }
            if ($4 == "<") {
                if (path in exists) refuse("includes " path " of src/ in angle brackets")
                continue
            }
            beside = folder($2)
            if (beside != "" && (beside "/" path) in exists) {
                refuse("includes " path ", which is found beside it as " beside "/" path); continue
            }
            if (!(path in exists)) { refuse("includes " path ", which is no file of src/"); continue }
            from = library($2); to = library(path)
            if (from == "" || to == "" || from == to || rank[to] < rank[from]) continue
            refuse("includes " path " of " to ", " (rank[to] == rank[from] ? "a sibling of " from : "above " from))
        }
        if (bad) exit 1
        print "include order ok"
    }'
