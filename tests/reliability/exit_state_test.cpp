// The shutdown puts the PC back as it found it, whichever way the show ends: vector 8, the
// timer's rate, a silent chip, text mode 3 with the ROM font and the default palette, and
// every key pressed during the show still waiting in the BIOS keyboard buffer.
#include <gtest/gtest.h>

#include "tests/reliability/show_run.h"

namespace {

using show::ESC_MAKE;

constexpr uint64_t at_seconds(double s)
{
    return static_cast<uint64_t>(s * MASTER_CLOCK_HZ);
}

// A key struck and let go 0.1 s later.
std::vector<host::KeyEvent> strike(double s, uint8_t make)
{
    return {{at_seconds(s), make}, {at_seconds(s + 0.1), static_cast<uint8_t>(make | 0x80)}};
}

std::vector<host::KeyEvent> operator+(std::vector<host::KeyEvent> a,
                                      const std::vector<host::KeyEvent>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr uint8_t X_MAKE = 0x2D;
constexpr uint8_t Y_MAKE = 0x15;

bool saw_esc(const show::Run& run)
{
    return !run.keyboard_reads.empty() && run.keyboard_reads.back().scan_code == ESC_MAKE;
}

TEST(ExitState, AfterTheThirdPass)
{
    // x during the credits, y while the text is typed.
    const show::Run run = show::run_show(strike(3, X_MAKE) + strike(30, Y_MAKE));
    EXPECT_FALSE(saw_esc(run));
    EXPECT_GT(run.end_clock, at_seconds(60));
    for (const std::string& fault : show::exit_state_faults(run)) {
        ADD_FAILURE() << fault;
    }
    EXPECT_EQ(run.exit.keyboard_buffer.size(), 2u);
}

TEST(ExitState, AfterEsc)
{
    // Esc held down from 30 s on, when the text is being typed.
    const show::Run run = show::run_show(strike(3, X_MAKE) + strike(29, Y_MAKE) +
                                         std::vector<host::KeyEvent>{{at_seconds(30), ESC_MAKE}});
    EXPECT_TRUE(saw_esc(run));
    EXPECT_LT(run.end_clock, at_seconds(40));
    for (const std::string& fault : show::exit_state_faults(run)) {
        ADD_FAILURE() << fault;
    }
    EXPECT_EQ(run.exit.keyboard_buffer.size(), 3u);
}

}  // namespace
