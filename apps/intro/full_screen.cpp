/*
 * Switches a window between its normal place and its whole display. Each switch on first finds out
 * whether a window manager is there, and the answer picks SDL's own full screen or a move by hand.
 * The caller keeps the state between calls, since the way back needs it.
 */
#include "apps/intro/full_screen.h"

#include <SDL_syswm.h>

namespace {

// An X server with a window manager names it on the root window, as the EWMH asks.
bool has_window_manager(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return true;  // Wayland and others always have a compositor that does it
    }
    Display* display = info.info.x11.display;
    // With True the atom is looked up, not created: None means that no client has ever named it on
    // this server, so no window manager has.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
        return false;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &left, &data);
    if (data != nullptr) {
        XFree(data);
    }
    // A missing property also gives Success, with type None and count 0, so those two must be
    // tested as well.
    return status == Success && type == XA_WINDOW && count == 1;
}

}  // namespace

void toggle_full_screen(SDL_Window* window, FullScreen& state)
{
    if (!state.on) {
        // Tested only on the way in, so that the way out undoes the same method even if a window
        // manager has come or gone since.
        state.by_hand = !has_window_manager(window);
    }
    if (!state.by_hand) {
        SDL_SetWindowFullscreen(window, state.on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else if (!state.on) {
        SDL_GetWindowPosition(window, &state.before.x, &state.before.y);
        SDL_GetWindowSize(window, &state.before.w, &state.before.h);
        SDL_Rect display;
        SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &display);
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, display.x, display.y);
        SDL_SetWindowSize(window, display.w, display.h);
    } else {
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, state.before.w, state.before.h);
        SDL_SetWindowPosition(window, state.before.x, state.before.y);
    }
    state.on = !state.on;
}
