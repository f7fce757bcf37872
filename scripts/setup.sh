#!/bin/sh
# Installs the Debian packages that the engine, its tests and benchmarks need.
# Idempotent: when everything is present it says nothing and changes nothing.
set -eu

PACKAGES="build-essential cmake pkg-config ninja-build ccache clang lld libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev lua5.1
  libsdl2-dev libx11-dev zlib1g-dev libpng-dev libjpeg62-turbo-dev libogg-dev libtheora-dev libvorbis-dev
  libfreetype-dev libfontconfig-dev libboost-dev dpkg-dev xz-utils patch
  glslang-dev glslang-tools spirv-cross libspirv-cross-c-shared-dev
  libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 xvfb xauth xdotool x11-utils evilwm twm openbox wmctrl xclip
  fonts-ipafont fonts-ipafont-gothic fonts-ipafont-mincho fonts-noto-cjk fonts-dejavu-core python3-fonttools
  libpixman-1-dev openssl coreutils
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  sound-theme-freedesktop alsa-utils
  gdk-pixbuf-tests gnupg python3
  curl iproute2"

missing=""
lua_sources() { sh "$(dirname "$0")/fetch_lua_sources.sh"; }
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
if [ -z "$missing" ]; then lua_sources; exit 0; fi

if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages:$missing (run as root to install them)" >&2
    exit 1
fi
echo "setup: installing$missing" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends $missing >/dev/null
lua_sources
