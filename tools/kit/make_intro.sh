#!/bin/sh
# make_intro.sh TOOLS_BIN BUILD_DIR OUT_DIR [KIT_OPTION...] [KIT_DIR]: an intro from a kit
# (`make intro KIT=folder`), or the show itself without KIT_DIR.
#
# First the kit tool checks every input and writes the six blocks into BUILD_DIR/blocks; if
# any input has a fault it says what and where, and nothing is built. Then, each in a build
# tree of its own under BUILD_DIR that embeds those blocks, OUT_DIR gets:
#   INTRO.EXE          the DOS program
#   intro.mp4          the show rendered by the virtual PC, with its sound
#   intro.wav          the sound alone, at the chip's 49,716 Hz
#   blocks/            the PNGs of the visual blocks, and the figures of the tune
#   web/               the web page (with Emscripten; WEB=0 leaves it out)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=$1 build=$2 out=$3
shift 3

"$bin/kit" "$@" --out "$build/blocks"

mkdir -p "$out/blocks"
blocks=$(cd "$build/blocks" && pwd)
out=$(cd "$out" && pwd)

echo "make_intro: INTRO.EXE"
cmake -S "$root" -B "$build/dos" -G Ninja -DINTRO_PLATFORM=dos \
    -DCMAKE_TOOLCHAIN_FILE="$root/platform/dos/toolchain.cmake" -DINTRO_BLOCKS_DIR="$blocks" >/dev/null
cmake --build "$build/dos" --target INTRO.elf
cp "$build/dos/INTRO.EXE" "$out/INTRO.EXE"

echo "make_intro: the video and the WAV"
cmake -S "$root" -B "$build/host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DINTRO_BLOCKS_DIR="$blocks" >/dev/null
cmake --build "$build/host" --target intro
"$build/host/bin/intro" --quiet --video "$out/intro.mp4" --wav "$out/intro.wav"

echo "make_intro: the blocks drawn"
"$bin/contact_sheet" "$blocks" "$out/blocks"
"$bin/radinfo" "$blocks/rad_module.rad" >"$out/blocks/tune.txt"

if [ "${WEB:-1}" != 0 ]; then
    echo "make_intro: the web page"
    "$root/apps/web/build.sh" "$build/web" "$out/web" -DINTRO_BLOCKS_DIR="$blocks"
fi
echo "make_intro: all in $out"
