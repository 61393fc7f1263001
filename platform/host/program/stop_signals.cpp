/*
 * Notes SIGINT or SIGTERM in one flag, of a type a signal handler may write, for polling.
 */
#include "platform/host/program/stop_signals.h"

#include <csignal>

namespace program {
namespace {

volatile std::sig_atomic_t noted = 0;

void note(int signal)
{
    noted = signal;
}

}  // namespace

void catch_stop_signals()
{
    std::signal(SIGINT, note);
    std::signal(SIGTERM, note);
}

int stop_signal()
{
    return noted;
}

}  // namespace program
