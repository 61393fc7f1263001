/* INTRO.EXE: an MZ executable without relocations.
 *
 *   file 0      the 32-byte MZ header (2 paragraphs), written from the symbols below
 *   file 32     the main segment, CS = DS = ES = SS, offset 0 at file offset 32:
 *               start-up, code, read-only data, data, bss, the stack
 *   file 32+F   the far blocks (PictureStream), a segment of their own at CS + F / 16
 *
 * DOS loads the image after the PSP and adds the load segment to CS and SS, so CS:IP =
 * 0:_start and SS = 0 need no relocation entries. The header and the far blocks overlap
 * the main segment's offsets, hence --no-check-sections. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_BYTES = 2048;

SECTIONS
{
    .mz_header 0 : AT(0)
    {
        SHORT(0x5A4D)                            /* "MZ" */
        SHORT(__file_bytes % 512)                /* bytes in the last page */
        SHORT((__file_bytes + 511) / 512)        /* pages of 512 bytes */
        SHORT(0)                                 /* relocation entries */
        SHORT(2)                                 /* header paragraphs */
        SHORT(__min_alloc_paragraphs)
        SHORT(0xFFFF)                            /* max allocation */
        SHORT(0)                                 /* SS, relative */
        SHORT(__stack_top)                       /* SP */
        SHORT(0)                                 /* checksum, unused */
        SHORT(_start)                            /* IP */
        SHORT(0)                                 /* CS, relative */
        SHORT(0x1C)                              /* relocation table offset */
        SHORT(0)                                 /* overlay number */
        LONG(0)                                  /* pads to 2 paragraphs */
    }

    .text 0 : AT(32)
    {
        KEEP(*(.startup))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array :
    {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    /* Empty in position-dependent code, but ld makes them all the same. */
    . = ALIGN(4);
    .dynamic_linking : { *(.got .got.plt .igot.plt .iplt .rel.*) }
    ASSERT(SIZEOF(.dynamic_linking) == 0, "position-independent code: build with -fno-pic -fno-pie")
    .bss (NOLOAD) :
    {
        __bss_start = .;
        *(.bss .bss.*) *(COMMON)
        __bss_end = .;
    }
    .stack ALIGN(4) (NOLOAD) :
    {
        . += STACK_BYTES;
        __stack_top = .;
    }
    __main_segment_end = .;
    ASSERT(__main_segment_end <= 0x10000, "code, data and stack exceed one 64 KiB segment")

    __far_blocks_offset = ALIGN(__main_segment_end, 16);
    __far_blocks_paragraph = __far_blocks_offset / 16;
    /* Each block paragraph-aligned: far_segment() gives it a segment of its own. */
    .far_blocks 0 : AT(32 + __far_blocks_offset) SUBALIGN(16)
    {
        KEEP(*(.far_blocks .far_blocks.*))
    }
    ASSERT(SIZEOF(.far_blocks) <= 0x10000, "far blocks exceed one 64 KiB segment")

    /* With no far blocks the bss and stack are not in the file: DOS allocates them. */
    __file_bytes = SIZEOF(.far_blocks) > 0 ? 32 + __far_blocks_offset + SIZEOF(.far_blocks)
                                           : 32 + ADDR(.bss);
    __min_alloc_paragraphs = SIZEOF(.far_blocks) > 0 ? 0 : (__far_blocks_offset - ADDR(.bss) + 15) / 16;

    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) }
}
