// The window's full-screen toggle (F11, Alt+Enter), with or without a window manager.
#pragma once

#include <SDL.h>

struct FullScreen {
    bool on = false;
    bool by_hand = false;  // no window manager: the window itself was made to cover the display
    SDL_Rect before{};     // the window's place before, to go back to
};

// Turns full screen on or off. A window manager is asked for it (SDL's desktop full screen);
// a bare X server has nobody to ask, so there the window loses its border and is moved and
// sized over its display, and put back the second time.
void toggle_full_screen(SDL_Window* window, FullScreen& state);
