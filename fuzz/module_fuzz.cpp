// Any bytes as a music module: start-up, then a minute of ticks against the chip's two ports
// alone (opl_ports.cpp), which stop the run at the first write the player cannot mean: a
// port other than the chip's, or a register outside 0x01-0xF5. The module is handed over in
// a buffer of exactly its size, so AddressSanitizer stops any read past its end; a tick that
// never ends is caught by libFuzzer's -timeout. Between ticks the order position and the
// tables must stay inside the module. (A pattern's line pointer may point anywhere: the tick
// checks it where it reads.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/opl_ports.h"
#include "music/line_sequencing.h"
#include "music/player_state.h"

namespace {

constexpr int TICKS = 3000;  // one minute at 50 Hz

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}
#define REQUIRE(condition) require(condition, #condition)

void check_position(uint32_t module_bytes)
{
    const PlayerState& s = player_state;
    REQUIRE(s.line < RAD_PATTERN_LINES);
    REQUIRE(s.order_pos < s.order_count);
    REQUIRE(s.order_list + s.order_count <= module_bytes);
    REQUIRE(s.pattern_table + 2u * RAD_PATTERNS <= module_bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > RAD_MAX_BYTES) {
        return -1;
    }
    opl_ports_reset();
    // A refused module leaves the player as the input before left it, still playing that.
    const RadBytes before = player_state.module;
    const uint32_t module_bytes = static_cast<uint32_t>(size);
    if (!player_init(data, module_bytes)) {
        REQUIRE(player_state.module.data == before.data);
        return 0;
    }
    for (int tick = 0; tick < TICKS; ++tick) {
        player_tick();
        check_position(module_bytes);
    }
    return 0;
}
