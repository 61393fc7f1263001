# cmake -DINPUT=block.bin -DOUTPUT=block.cpp -DSYMBOL=Name -DSIZE_NAME=NAME_SIZE [-DSECTION=x] -P embed.cmake
# Writes the block's bytes as a C++ array, so every target embeds exactly the committed file.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" body "${body}")
set(attribute "")
if(SECTION)
    set(attribute "INTRO_BLOCK_SECTION(\"${SECTION}\") ")
endif()
file(WRITE ${OUTPUT}.tmp
"// Generated from ${INPUT}; do not edit.\n#include \"assets/assets.h\"\n\n"
"${attribute}extern const uint8_t ${SYMBOL}[${size}] = {\n${body}\n};\n"
"extern const uint32_t ${SIZE_NAME} = ${size};\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
