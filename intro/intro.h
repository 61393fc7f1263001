// The entry point and the fixed order of the show.
#pragma once

// Runs the show from the DOS text screen to the exit. Ends the process with code 0.
extern "C" [[noreturn]] void intro_main();
