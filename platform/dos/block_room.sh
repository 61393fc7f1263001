#!/bin/sh
# block_room.sh PROGRAM.elf ROOM: fails when the program's main segment, less its module,
# greetings text and credits message, leaves fewer than ROOM bytes of 64 KiB for them
# (block_room.cmake). Each block may cost up to 32 bytes of alignment on top of its size.
set -eu
elf=$1 room=$2
{
    nm -S -t d --defined-only "$elf" | awk 'NF == 4 { print "symbol", $4, $2 + 0 }'
    size -A "$elf" | awk '$1 ~ /^\./ { print "section", $1, $2 }'
} | awk -v room="$room" '
$1 == "symbol" { symbol[$2] = $3 }
$1 == "section" { section[$2] = $3 }
END {
    main = section[".text"] + section[".rodata"] + section[".data"] + section[".init_array"] \
           + section[".bss"] + section[".stack"]
    blocks = symbol["RadModule"] + symbol["GreetingsText"] + symbol["CreditsMessage"]
    left = 65536 - (main - blocks) - 3 * 32
    if (left < room) {
        printf "block_room.sh: the main segment leaves %d bytes for the module, greetings and " \
               "credits, fewer than the %d that kits are promised: shrink the code or lower " \
               "INTRO_DOS_BLOCK_ROOM in platform/dos/block_room.cmake\n", left, room > "/dev/stderr"
        exit 1
    }
}'
