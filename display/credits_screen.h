// The first screen of the show: the credits message in the TextFont on the 80x25 text
// screen that DOS left, made while every colour is black.
#pragma once

#include <stdint.h>

// Where the message starts; its first line is printed from there, the others from column 0.
constexpr uint8_t CREDITS_ROW = 10;
constexpr uint8_t CREDITS_COLUMN = 20;

// Loads the TextFont, blanks the screen through DOS character output, puts the cursor at
// row 10, column 20 and prints the CreditsMessage. Palette, mode and cursor shape are left
// as found; every cell keeps its attribute.
void show_credits();
