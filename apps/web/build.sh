#!/bin/sh
# build.sh BUILD_DIR PAGE_DIR [CMAKE_ARG...]: the page with Debian's Emscripten: PAGE_DIR gets
# index.html, the JS and the wasm. The show and the virtual PC are the host's; the platform
# stays `host`. CMAKE_ARGs go to the first configure (a kit's -DINTRO_BLOCKS_DIR=...).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
page=$(mkdir -p "$2" && cd "$2" && pwd)
shift 2
# Debian's emscripten finds its JS tools (acorn) there.
export NODE_PATH=/usr/share/nodejs
if [ ! -f "$build/build.ninja" ]; then
    emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DINTRO_PLATFORM=host -DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$page" "$@" >/dev/null
fi
cmake --build "$build" --target web_page
