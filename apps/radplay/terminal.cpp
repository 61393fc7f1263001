/*
 * Switches the terminal to single-key input and the alternate screen, and back again. Static flags
 * record which of the two was taken, so restore_terminal undoes just that and a second call does
 * nothing. Signals only set a flag, which read_key reports as Key::quit; the caller must keep
 * polling it and call restore_terminal itself before leaving.
 */
#include "apps/radplay/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace radplay {
namespace {

bool keys_taken = false;
bool screen_open = false;
termios saved_mode{};
volatile std::sig_atomic_t stop_requested = 0;

void on_stop_signal(int)
{
    stop_requested = 1;
}

void write_all(const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) {
            return;
        }
        done += size_t(n);
    }
}

winsize window_size()
{
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        size.ws_col = 80;
        size.ws_row = 24;
    }
    return size;
}

}  // namespace

bool take_keys()
{
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
    std::signal(SIGHUP, on_stop_signal);
    // The handlers are already in place here, so read_key reports a stop even when input is no
    // terminal.
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_mode) != 0) {
        return false;
    }
    termios raw = saved_mode;
    // ISIG is left as it was, so Ctrl-C can still raise SIGINT. With VMIN and VTIME both 0, read
    // returns at once when no key waits, which read_key turns into Key::none.
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    keys_taken = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    return keys_taken;
}

Key read_key()
{
    if (stop_requested) {
        return Key::quit;
    }
    if (!keys_taken) {
        return Key::none;
    }
    unsigned char c;
    if (read(STDIN_FILENO, &c, 1) != 1) {
        return Key::none;
    }
    switch (c) {
        case ' ':
            return Key::pause;
        case 'q':
        case 'Q':
            return Key::quit;
        case 0x1B: {
            // Arrows come as ESC [ C and ESC [ D (or ESC O C in application mode).
            unsigned char sequence[2];
            // A lone Esc has nothing waiting behind it, so the read comes back empty and it counts
            // as no key.
            if (read(STDIN_FILENO, &sequence[0], 1) != 1 ||
                read(STDIN_FILENO, &sequence[1], 1) != 1) {
                return Key::none;
            }
            if (sequence[0] == '[' || sequence[0] == 'O') {
                if (sequence[1] == 'C') {
                    return Key::next_order;
                }
                if (sequence[1] == 'D') {
                    return Key::previous_order;
                }
            }
            return Key::none;
        }
        default:
            return Key::none;
    }
}

bool open_screen()
{
    if (!isatty(STDOUT_FILENO)) {
        return false;
    }
    screen_open = true;
    write_all("\x1b[?1049h\x1b[?25l\x1b[2J");
    return true;
}

void draw_screen(const std::string& text)
{
    std::string out = "\x1b[H";
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        out.append(text, start, (end == std::string::npos ? text.size() : end) - start);
        // Old text is overwritten in place, so the rest of each line is erased. The last line gets
        // a line end too: text as tall as the terminal would scroll it, and play_screen leaves a
        // row free.
        out += "\x1b[K\r\n";
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    out += "\x1b[J";
    write_all(out);
}

int screen_columns()
{
    return window_size().ws_col;
}

int screen_rows()
{
    return window_size().ws_row;
}

void restore_terminal()
{
    if (screen_open) {
        write_all("\x1b[0m\x1b[?25h\x1b[?1049l");
        screen_open = false;
    }
    if (keys_taken) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
        keys_taken = false;
    }
}

}  // namespace radplay
