// The virtual PC behind platform/pc.h on the host.
//
// First cut: memory, the port trace, a clock and the exit. The devices (timer chip,
// interrupt controller, BIOS tick, VGA text and DAC, VESA, keyboard, OPL2) join it one
// file each.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/opl2_device.h"

namespace host {

// 14.31818 MHz: the PC's master clock. The timer chip counts at 1/12 of it, the OPL2
// makes one sample every 288 of it.
constexpr uint64_t MASTER_CLOCK_HZ = 14318180;

enum class Event : uint8_t {
    PortIn8,
    PortOut8,
    PortIn16,
    PortOut16,
    Interrupt,  // a BIOS or DOS service call: port = vector, value = AX
};

struct TraceEntry {
    uint64_t clock;  // master clock count when the access happened
    Event event;
    uint16_t port;
    uint16_t value;
};

struct Machine {
    uint64_t clock = 0;
    bool interrupts_enabled = true;
    std::vector<uint8_t> memory = std::vector<uint8_t>(1 << 20);  // real-mode 1 MiB
    std::vector<TraceEntry> trace;
    Opl2Device opl2;  // ports 0x388/0x389
    int exit_code = -1;
};

// The machine that the platform calls act on.
Machine& machine();

// Powers on a fresh machine.
void reset_machine();

// Runs entry as the main flow until it ends the process through DOS function 4Ch, and
// returns the code it gave.
int run_program(void (*entry)());

}  // namespace host
