#!/bin/sh
# Fails when code outside src/platform includes a header of the host system's
# windowing, GPU, socket, shared-memory, charset, font or movie libraries, or
# a header of one of the platform layer's backends (src/platform/<backend>/):
# the rest of the engine goes through the front doors, src/platform/*.h.
src="$1"
if [ -z "$src" ] || [ ! -d "$src/platform" ]; then
    echo "usage: platform_fence.sh SRC (a folder holding platform/)" >&2
    exit 2
fi
hits=$(grep -rnE '#\s*include\s*[<"](SDL|GL/|EGL/|libav|libsw|KHR/|glslang/|spirv|sys/socket|netinet/|arpa/|sys/mman|semaphore|iconv|fontconfig/|X11/|dlfcn|unistd|sys/stat|dirent|fcntl|sys/file|platform/[^/"]+/)' \
       "$src" --include='*.h' --include='*.cpp' | grep -v "^$src/platform/")
if [ -n "$hits" ]; then
    echo "host-system or platform backend headers outside src/platform:"; echo "$hits"; exit 1
fi
echo "fence ok"
