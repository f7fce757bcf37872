#!/bin/sh
# Fails when a file under src/ includes a header of a library that is not
# below its own in src/library_order.txt, or lives in a folder the order
# does not name. Only "folder/file.h" includes of files under src/ count.
src="$1"
order="$src/library_order.txt"
{
    find "$src" -name '*.h' -o -name '*.cpp' | sed "s|^$src/|file |"
    grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/[^"]+"' "$src" --include='*.h' --include='*.cpp' |
        sed -E "s|^$src/||; s|^([^:]+):([0-9]+):.*\"([^\"]+)\".*|include \\1 \\2 \\3|"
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
    $1 == "file" {
        exists[$2] = 1
        if (library($2) == "") { print "not in the order: " $2; bad = 1 }
        next
    }
    $1 == "include" && ($4 in exists) {
        from = library($2); to = library($4)
        if (from == "" || to == "" || from == to || rank[to] < rank[from]) next
        print $2 ":" $3 ": " from " includes " $4 " of " to (rank[to] == rank[from] ? ", its sibling" : ", above it")
        bad = 1
    }
    END {
        if (bad) exit 1
        print "include order ok"
    }'
