# The bytes of INTRO.EXE's one 64 KiB segment (code, data, bss and stack together) that the
# blocks a kit may change in size have between them: the module, the greetings text and the
# credits message. The font and the glyph sheet are of fixed size, and the picture has a
# segment of its own. tools/kit refuses a kit whose three blocks need more; the DOS build
# (block_room.sh) fails when the code grows into this room, so that the promise holds.
set(INTRO_DOS_BLOCK_ROOM 26624)
