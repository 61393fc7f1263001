// The terminal radplay plays in: keys read one at a time without echo, the screen drawn
// with ANSI escapes on the alternate screen, everything put back at the end (also on Ctrl-C).
#pragma once

#include <string>

namespace radplay {

enum class Key { none, pause, previous_order, next_order, quit };

// Takes the keys of standard input when it is a terminal; false when it is not.
bool take_keys();
// The next key waiting, or Key::none; Key::quit also after Ctrl-C or a hang-up.
Key read_key();

// Switches standard output to the alternate screen with the cursor hidden; false when it is
// not a terminal.
bool open_screen();
// Draws the text (lines ended by '\n') from the top left, each line cleared to its end.
void draw_screen(const std::string& text);
// Columns and rows of the terminal, 80x24 when it does not say.
int screen_columns();
int screen_rows();

// Puts the terminal back as it was: the normal screen, the cursor, echo and line input.
void restore_terminal();

}  // namespace radplay
