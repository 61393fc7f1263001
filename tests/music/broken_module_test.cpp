// Every cut and many corruptions of a small module: the player and radinfo read nothing
// outside the bytes (AddressSanitizer watches the exact-size buffers) and every tick ends.
#include <gtest/gtest.h>

#include "music/host/module_figures.h"
#include "music/line_sequencing.h"
#include "music/player_state.h"
#include "tests/music/fixtures.h"

namespace music_test {
namespace {

std::vector<uint8_t> sample_module()
{
    ModuleBuilder b;
    b.flags = 0x81;
    b.description = "x";
    b.instruments = {{1, {0x01, 0x02, 0x03}}, {17, {}}};
    b.orders = {0, 0x82, 1};
    b.patterns[0] = {{0, {{0, 0x19, 0x10}, {1, 0x00, 0x1C, 70}, {2, 0x80 | 0x21, 0x15, 55}}},
                     {1, {{3, 0x3C, 0x02, 9}, {3, 0x00, 0x0D, 4}}}};
    b.patterns[1] = {{4, {{4, 0x4C, 0x03, 40}, {8, 0x0F, 0x0F, 0}}}, {63, {{0, 0x00, 0x0A, 51}}}};
    return b.build();
}

void play_and_read(const std::vector<uint8_t>& module)
{
    host::reset_machine();
    if (player_init(module.data(), static_cast<uint32_t>(module.size()))) {
        for (int tick = 0; tick < 300; ++tick) {
            player_tick();
            host::machine().trace.clear();
        }
    }
    music_host::ModuleFigures figures;
    music_host::read_figures(module, figures);
}

TEST(BrokenModules, EveryCutIsReadSafely)
{
    const std::vector<uint8_t> whole = sample_module();
    for (size_t size = 0; size <= whole.size(); ++size) {
        play_and_read({whole.begin(), whole.begin() + size});
    }
}

TEST(BrokenModules, EveryByteCorruptedIsReadSafely)
{
    const std::vector<uint8_t> whole = sample_module();
    for (size_t at = 0; at < whole.size(); ++at) {
        for (uint8_t value : {0x00, 0x0D, 0x3F, 0x7F, 0x80, 0x8F, 0xFF}) {
            std::vector<uint8_t> module = whole;
            module[at] = value;
            play_and_read(module);
        }
    }
}

}  // namespace
}  // namespace music_test
