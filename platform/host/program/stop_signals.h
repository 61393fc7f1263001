// Ctrl-C and SIGTERM as a request to stop, for a program that ends a long run cleanly (a show
// in a window, a render): the handler only notes the signal, the program looks at it where it
// can stop.
#pragma once

namespace program {

// From now on SIGINT and SIGTERM are noted instead of ending the program.
void catch_stop_signals();

// The signal noted (SIGINT, SIGTERM), or 0.
int stop_signal();

// The exit code of a program that stopped on that signal: 128 + its number, as a shell
// reports a program killed by it.
constexpr int exit_code_for(int signal)
{
    return 128 + signal;
}

}  // namespace program
