// The whole show on a freshly powered-on virtual PC, as the intro program, the web page, the
// tools and the tests run it: the program loaded as DOS would load INTRO.EXE (its blocks that
// are read far where far_segment finds them), then intro_main from the DOS prompt to its exit.
//
//   host::Machine& m = load_show(keys);   power on, the show loaded, the keys scheduled
//   m.frame_observer = ...;               whatever the run should watch or change
//   const int code = run_show();          intro_main until DOS function 4Ch: its exit code
//   host::read_program_trace(m.trace)     what the show did (platform/host/program_trace.h)
#pragma once

#include <vector>

#include "platform/host/machine.h"

namespace intro_host {

host::Machine& load_show(const std::vector<host::KeyEvent>& keys = {});

int run_show();

}  // namespace intro_host
