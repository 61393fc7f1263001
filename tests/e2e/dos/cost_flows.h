// The flows of the show whose length the DOS bench (COSTS.EXE) measures on the reference
// machine and the host's bench (host_costs) on the virtual PC: each a step of the show, or one
// platform call in the loop that calls it, run `calls` times.
#pragma once

#include <stdint.h>

struct CostFlow {
    const char* name;  // ending in '*': it builds what the next flow runs, and is not compared
    uint16_t calls;
    void (*run)();  // runs the flow once
    // What the bench reads after the flow: the DAC (its line's name), the retrace's timing.
    const char* dac_line = nullptr;
    bool retrace = false;
};

// In the order to run them: the graphics flows first, after their mode set; the text flows
// after the text mode set. A flow's state (the mode, the player) is left to the next.
extern const CostFlow COST_FLOWS[];
extern const uint8_t COST_FLOW_COUNT;

// The free memory that the synthetic pictures are built in: 64 KiB above the picture's own
// segment, which the program owns (it asks DOS for all memory).
uint16_t scratch_segment();
