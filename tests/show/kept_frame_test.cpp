// The kept frame through the whole show: updated at every retrace, converted again only where
// the screen changed, it must look at every retrace exactly like the screen drawn afresh, and
// in 640x480 hold just what video memory holds.
#include <gtest/gtest.h>

#include <algorithm>

#include "intro/host/show_run.h"
#include "platform/host/screen.h"

namespace {

TEST(KeptFrame, EqualsTheScreenDrawnAfreshAtEveryRetraceOfTheShow)
{
    host::Machine& m = intro_host::load_show();
    m.trace_enabled = false;
    host::KeptFrame kept, fresh;
    uint64_t retraces = 0, updated = 0, differing = 0, first_differing = 0;
    m.frame_observer = [&](const host::Machine& m) {
        ++retraces;
        updated += host::update_frame(kept, m);
        fresh.screen.width = 0;  // drawn afresh, in storage already there
        host::update_frame(fresh, m);
        bool same = fresh.frame.height == kept.frame.height && fresh.frame.rgb == kept.frame.rgb;
        if (m.vga.mode == host::VideoMode::Vesa640x480x256) {
            same = same && std::equal(kept.screen.entries.begin(), kept.screen.entries.end(),
                                      m.vga.video_memory.begin());
        }
        if (!same && differing++ == 0) {
            first_differing = m.vga.frames;
        }
    };
    ASSERT_EQ(intro_host::run_show(), 0);
    m.frame_observer = nullptr;
    EXPECT_EQ(differing, 0u) << "first at retrace " << first_differing;
    // Most retraces change nothing; the kept frame was converted at a fraction of them.
    EXPECT_LT(updated, retraces / 2) << updated << " of " << retraces;
}

}  // namespace
