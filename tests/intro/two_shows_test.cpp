// The show run again in the same process plays as it does in a freshly started one: the same
// chip log, write for write and clock for clock, and the same frames. The intro program runs
// it twice for a video (once to size the progress bar), the web page once a showing, the
// reliability tests a hundred times.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "intro/host/show_run.h"

namespace {

// One frame in 16, as a checksum: enough to see any screen that differs for long.
constexpr uint64_t FRAME_STRIDE = 16;

struct Show {
    int exit_code = -1;
    uint64_t end_clock = 0;
    std::vector<Opl2Write> chip_log;
    std::vector<uint64_t> frames;
};

uint64_t fnv1a(const std::vector<uint8_t>& bytes)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (uint8_t b : bytes) {
        hash = (hash ^ b) * 0x100000001B3ull;
    }
    return hash;
}

Show run_show()
{
    Show show;
    host::Machine& m = intro_host::load_show();
    m.trace_enabled = false;
    m.opl2.make_samples = false;
    m.frame_observer = [&show](const host::Machine& machine) {
        if (machine.vga.frames % FRAME_STRIDE == 0) {
            show.frames.push_back(fnv1a(host::render_frame(machine).rgb));
        }
    };
    show.exit_code = intro_host::run_show();
    m.frame_observer = nullptr;
    show.end_clock = m.clock;
    show.chip_log = m.opl2.log;
    return show;
}

// The show in a child process started for it: its figures come back through a pipe.
Show run_show_in_a_fresh_process()
{
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const Show show = run_show();
        FILE* out = fdopen(fds[1], "wb");
        const uint64_t counts[] = {uint64_t(show.exit_code), show.end_clock, show.chip_log.size(),
                                   show.frames.size()};
        std::fwrite(counts, sizeof counts, 1, out);
        std::fwrite(show.chip_log.data(), sizeof(Opl2Write), show.chip_log.size(), out);
        std::fwrite(show.frames.data(), sizeof(uint64_t), show.frames.size(), out);
        std::fclose(out);
        _exit(0);
    }
    close(fds[1]);
    FILE* in = fdopen(fds[0], "rb");
    Show show;
    uint64_t counts[4] = {};
    if (std::fread(counts, sizeof counts, 1, in) == 1) {
        show.exit_code = static_cast<int>(counts[0]);
        show.end_clock = counts[1];
        show.chip_log.resize(counts[2]);
        show.frames.resize(counts[3]);
        if (std::fread(show.chip_log.data(), sizeof(Opl2Write), counts[2], in) != counts[2] ||
            std::fread(show.frames.data(), sizeof(uint64_t), counts[3], in) != counts[3]) {
            ADD_FAILURE() << "the child's figures were cut short";
        }
    }
    std::fclose(in);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return show;
}

void expect_same_show(const Show& run, const Show& fresh, const char* which)
{
    SCOPED_TRACE(which);
    EXPECT_EQ(run.exit_code, fresh.exit_code);
    EXPECT_EQ(run.end_clock, fresh.end_clock);
    ASSERT_EQ(run.chip_log.size(), fresh.chip_log.size());
    for (size_t i = 0; i < fresh.chip_log.size(); ++i) {
        const Opl2Write& a = run.chip_log[i];
        const Opl2Write& b = fresh.chip_log[i];
        ASSERT_TRUE(a == b) << "chip write " << i << ": " << std::hex << a.clock << " "
                            << int{a.reg} << " " << int{a.value} << ", fresh " << b.clock << " "
                            << int{b.reg} << " " << int{b.value};
    }
    ASSERT_EQ(run.frames.size(), fresh.frames.size());
    for (size_t i = 0; i < fresh.frames.size(); ++i) {
        ASSERT_EQ(run.frames[i], fresh.frames[i]) << "frame " << i * FRAME_STRIDE;
    }
}

TEST(TwoShows, TheSecondInOneProcessPlaysAsOneInAFreshProcess)
{
    const Show fresh = run_show_in_a_fresh_process();
    ASSERT_EQ(fresh.exit_code, 0);
    ASSERT_FALSE(fresh.chip_log.empty());
    const Show first = run_show();
    const Show second = run_show();
    expect_same_show(first, fresh, "the first show in this process");
    expect_same_show(second, fresh, "the second show in this process");
}

}  // namespace
