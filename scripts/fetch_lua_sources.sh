#!/bin/sh
# Fetches Lua 5.1, luabind and LuaSocket from Debian's source packages into
# third_party/ (never committed). The engine links one static copy of Lua with
# both libraries compiled against it, so that the virtual machine can carry
# the engine's own additions. Idempotent; the tarballs are pinned by SHA-256.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dest="$root/third_party"
# The stamp names the patches applied, so a new patch refetches.
stamp=$(cat "$root"/scripts/lua_patches/*.patch 2>/dev/null | sha256sum | cut -c1-16)
[ "$(cat "$dest/.complete" 2>/dev/null)" = "$stamp" ] && exit 0

work="$root/.aptsrc"
mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/src"
sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$work/parts/src.sources"
APTO="-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$work/parts -o Dir::State::Lists=$work/lists -o Dir::Cache=$work/cache -o APT::Sandbox::User=root"
echo "setup: fetching Lua 5.1, luabind and LuaSocket sources" >&2
apt-get $APTO update -qq >/dev/null
cd "$work/src"
apt-get $APTO source --download-only -qq lua5.1 luabind >/dev/null
# The mirror lacks LuaSocket's Debian tarball; its orig tarball is all we need.
apt-get $APTO source --download-only -qq luasocket >/dev/null 2>&1 || true

check() {
    echo "$2  $1" | sha256sum -c --quiet - || { echo "setup: $1 does not match its pinned digest" >&2; exit 1; }
}
check lua5.1_5.1.5.orig.tar.gz 2640fc56a795f29d28ef15e13c34a47e223960b0240e8cb0a82d9b0738695333
check luabind_0.9.1+git20150823+dfsg.orig.tar.xz 4bdf84ad24774c638c3032a4b00a0fb76fe2decdc43238e61c9bb3e2b36bbde0
check luasocket_3.1.0.orig.tar.gz 35a6819789b51d94a52e6cee12f07cb17cf02927438d76c31231db06bbf31f0b

rm -rf "$dest.tmp" && mkdir -p "$dest.tmp"
# Lua and luabind with Debian's patches applied; LuaSocket's core needs none.
for dsc in lua5.1_*.dsc luabind_*.dsc; do
    dpkg-source --no-check -x "$dsc" "$dest.tmp/$(echo "$dsc" | cut -d_ -f1)" >/dev/null 2>&1
done
mkdir -p "$dest.tmp/luasocket" && tar xzf luasocket_3.1.0.orig.tar.gz -C "$dest.tmp/luasocket" --strip-components=1
# Our own changes to these sources (userdata alignment for luabind, and the
# virtual machine's additions), applied in name order.
for p in "$root"/scripts/lua_patches/*.patch; do
    patch -s -p1 -d "$dest.tmp" < "$p"
done
rm -f "$dest.tmp"/*.tar.*  # dpkg-source leaves copies of the tarballs
rm -rf "$dest" && mv "$dest.tmp" "$dest"
echo "$stamp" > "$dest/.complete"
