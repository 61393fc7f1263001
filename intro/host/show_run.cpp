#include "intro/host/show_run.h"

#include "assets/assets.h"
#include "intro/intro.h"
#include "music/player_state.h"

namespace intro_host {

host::Machine& load_show(const std::vector<host::KeyEvent>& keys)
{
    host::reset_machine();
    // DOS loads INTRO.EXE afresh for each run: the player's record as a freshly started
    // program has it, whatever a show before this one in the process left in it.
    player_state = PlayerState{};
    // INTRO.EXE's only far block: the linker script puts it in a segment of its own.
    host::load_far_block(PictureStream, PICTURE_STREAM_SIZE);
    host::schedule_keys(keys);
    return host::machine();
}

int run_show()
{
    return host::run_program(intro_main);
}

}  // namespace intro_host
