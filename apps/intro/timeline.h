// The show's timeline as the machine saw it: phases found in the trace of port accesses and
// service calls (palette uploads, mode sets, font load, console output, timer programming,
// chip writes, keyboard reads), never from inside the show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/host/machine.h"

// A figure of a phase for programs: "levels", "ticks", "writes", "divisor", ...
struct Figure {
    std::string name;
    double value;
};

struct Phase {
    uint64_t clock;       // master clock at which it began
    uint64_t end_clock;   // and ended (the same for a single call)
    std::string name;     // "fade-out", "text mode 3", ...
    std::string details;  // figures for the reader
    std::vector<Figure> figures;
};

std::vector<Phase> find_phases(const std::vector<host::TraceEntry>& trace);

// One line a phase: time, duration where it has one, name, details.
std::string format_timeline(const std::vector<Phase>& phases);

// The phases as a JSON array: each {"name", "start", "end" (seconds), "start_clock",
// "end_clock" (master clocks)} and its figures by name.
nlohmann::json timeline_json(const std::vector<Phase>& phases);
