// Playing live: the virtual PC runs a little ahead of the sound device, and the terminal
// shows the tick being heard; Space pauses, Left and Right move between order entries, q
// (or Ctrl-C) ends it.
#pragma once

#include <string>

#include "apps/radplay/guard_log.h"
#include "apps/radplay/module_run.h"
#include "apps/radplay/play_length.h"

namespace radplay {

struct LiveSettings {
    std::string path;   // the file, for messages
    std::string title;  // the file and the module's description
    PlayLength length;
    bool plain = false;  // a line for each order entry instead of the play screen
};

// Plays until the length is played or the listener ends it. What the guards correct is
// reported on standard error: at once in the plain form, after the play screen otherwise.
void play_live(ModuleRun& run, GuardLog& guards, const LiveSettings& settings);

}  // namespace radplay
