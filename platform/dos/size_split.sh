#!/bin/sh
# size_split.sh PROGRAM.elf PROGRAM.EXE [libassets.a]: prints where the bytes of a DOS program
# go: code, data, each embedded block, the segments, the file.
set -eu
elf=$1 exe=$2 assets=${3:-}

{
    # The blocks are the arrays that the assets library defines; the *_SIZE words are not.
    if [ -n "$assets" ] && [ -f "$assets" ]; then
        nm -S --defined-only "$assets" | awk 'NF == 4 && $4 !~ /_SIZE$/ { print "block", $4 }'
    fi
    nm -S -t d --defined-only "$elf" | awk 'NF == 4 { print "symbol", $4, $2 + 0 }'
    size -A "$elf" | awk '$1 ~ /^\./ { print "section", $1, $2 }'
    echo "file $(wc -c < "$exe")"
} | awk -v name="$(basename "$exe")" '
$1 == "block" { block[++blocks] = $2 }
$1 == "symbol" { symbol_size[$2] = $3 }
$1 == "section" { section[$2] = $3 }
$1 == "file" { file_bytes = $2 }
function line(label, bytes, of) {
    printf "  %-24s %6d%s\n", label, bytes, of ? " of " of : ""
}
END {
    in_blocks = 0
    for (i = 1; i <= blocks; i++) {
        if (block[i] in symbol_size) { in_blocks += symbol_size[block[i]] }
    }
    far = section[".far_blocks"] + 0
    code = section[".text"] + 0
    data = section[".rodata"] + section[".data"] + section[".init_array"] - (in_blocks - far)
    printf "%s size split (bytes)\n", name
    line("code", code)
    line("data", data)
    line("code and data", code + data)
    for (i = 1; i <= blocks; i++) {
        if (block[i] in symbol_size) { line("block " block[i], symbol_size[block[i]]) }
    }
    line("bss", section[".bss"])
    line("stack", section[".stack"])
    line("main segment", code + section[".rodata"] + section[".data"] + section[".init_array"] \
         + section[".bss"] + section[".stack"], 65536)
    line("far segment", far, 65536)
    line("total file", file_bytes)
}'
