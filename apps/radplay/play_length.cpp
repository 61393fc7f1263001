/*
 * Decides before a tick whether play ends, by samples made if a sample length is set, otherwise by
 * passes.
 */
#include "apps/radplay/play_length.h"

namespace radplay {

bool play_is_over(const ModuleRun& run, const PlayLength& length)
{
    if (length.samples != 0) {
        return run.samples_made >= length.samples;
    }
    if (length.passes == 0 || run.ticks == 0 || run.passes < length.passes) {
        return false;
    }
    const std::optional<SongPlace> next = next_line_place(run);
    return next && !(next->order == run.place.order && next->line == run.place.line + 1);
}

}  // namespace radplay
