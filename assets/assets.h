// The show's embedded blocks: constant, only ever read. Built from the sources in assets/
// by the tools; the same bytes go into every target.
#pragma once

#include <stdint.h>

// Blocks that must not share the program's 64 KiB data segment get a section of their own
// on DOS; the linker gives them their own segment.
#if defined(INTRO_PLATFORM_DOS)
#define INTRO_BLOCK_SECTION(name) __attribute__((section(name)))
#else
#define INTRO_BLOCK_SECTION(name)
#endif

extern const uint8_t TextFont[];        // 256 glyphs of 8x16, 16 bytes each
extern const uint8_t CreditsMessage[];  // console text ended by '$'
extern const uint8_t PictureStream[];   // run-length codes, end marker, 768-byte palette
extern const uint8_t GlyphSheet[];      // 320 pixels wide, cells of 10x18 in three bands
extern const uint8_t GreetingsText[];   // glyph codes and control codes 1, 2, 3
extern const uint8_t RadModule[];       // RAD version 1.0

extern const uint32_t TEXT_FONT_SIZE;
extern const uint32_t CREDITS_MESSAGE_SIZE;
extern const uint32_t PICTURE_STREAM_SIZE;
extern const uint32_t GLYPH_SHEET_SIZE;
extern const uint32_t GREETINGS_TEXT_SIZE;
extern const uint32_t RAD_MODULE_SIZE;
