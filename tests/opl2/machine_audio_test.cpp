// The chip on the virtual PC: the tune played by the music player at 50 Hz, heard through the
// machine's ports 0x388/0x389.
#include <gtest/gtest.h>

#include <algorithm>

#include "assets/assets.h"
#include "music/host/module_play.h"
#include "music/opl2_access.h"
#include "platform/host/machine.h"
#include "platform/host/opl2_device.h"
#include "platform/pc.h"

namespace {

constexpr int TICKS_10_S = 500;

// Starts the player on the embedded tune and plays `ticks` ticks from the machine's IRQ0.
void play_tune(int ticks)
{
    music_host::ModulePlay play;
    ASSERT_TRUE(music_host::start_module(RadModule, RAD_MODULE_SIZE, play));
    music_host::play_ticks(play, ticks);
}

uint64_t fnv1a(const std::vector<int16_t>& samples)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (int16_t s : samples) {
        for (int byte = 0; byte < 2; ++byte) {
            hash = (hash ^ ((static_cast<uint16_t>(s) >> (8 * byte)) & 0xFF)) * 0x100000001B3ull;
        }
    }
    return hash;
}

TEST(MachineAudio, StatusReadsComeFromTheChip)
{
    host::reset_machine();
    opl_write(0x02, 0xFF);
    opl_write(0x04, 0x01);  // timer 1 runs out 4 samples later
    host::Machine& m = host::machine();
    m.clock += 10 * OPL2_SAMPLE_CLOCKS;
    EXPECT_EQ(port_in8(0x388), 0xC6);
    // Stopped first: running, it would run out again 80 us after the reset, and opl_write's
    // pause after a data write lasts 39 us of that.
    opl_write(0x04, 0x00);
    opl_write(0x04, 0x80);
    EXPECT_EQ(port_in8(0x388), 0x06);
}

TEST(MachineAudio, TheTuneIsSilentUntilItsFirstKeyOnAndMatchesItsChipLog)
{
    play_tune(TICKS_10_S);
    host::Machine& m = host::machine();
    const std::vector<int16_t> audio = host::take_audio(m);

    // Every write taken at its own clock: the machine's audio is its chip log rendered, up to
    // the sample or two that a strobe still to come could change.
    const std::vector<int16_t> rendered = opl2_render_log(m.opl2.log, m.clock);
    ASSERT_LE(audio.size(), rendered.size());
    EXPECT_GE(audio.size() + 2, rendered.size());
    EXPECT_TRUE(std::equal(audio.begin(), audio.end(), rendered.begin()));
    EXPECT_EQ(m.opl2.stream.chip.lost_writes, 0u);

    const auto key_on = std::find_if(m.opl2.log.begin(), m.opl2.log.end(), [](const Opl2Write& w) {
        return w.reg >= 0xB0 && w.reg <= 0xB8 && (w.value & 0x20);
    });
    ASSERT_NE(key_on, m.opl2.log.end());
    const size_t key_on_sample = (key_on->clock + OPL2_SAMPLE_CLOCKS - 1) / OPL2_SAMPLE_CLOCKS;
    const auto first_sound =
        std::find_if(audio.begin(), audio.end(), [](int16_t s) { return s != 0; }) - audio.begin();
    EXPECT_GT(static_cast<size_t>(first_sound), key_on_sample);
    EXPECT_LT(static_cast<size_t>(first_sound), key_on_sample + OPL2_SAMPLE_RATE_HZ / 10);
}

TEST(MachineAudio, ARunForTheChipLogAloneMakesNoSample)
{
    play_tune(TICKS_10_S);
    const std::vector<Opl2Write> heard = host::machine().opl2.log;

    music_host::ModulePlay play;
    ASSERT_TRUE(music_host::start_module(RadModule, RAD_MODULE_SIZE, play));
    host::Machine& m = host::machine();
    m.opl2.make_samples = false;
    host::take_audio(m);  // start-up's
    music_host::play_ticks(play, TICKS_10_S);
    EXPECT_EQ(m.opl2.log, heard);
    EXPECT_TRUE(host::take_audio(m).empty());
    // The chip has moved on to the clock's sample without making one: no phase has moved.
    EXPECT_GE(m.opl2.stream.chip.samples + 3, m.clock / OPL2_SAMPLE_CLOCKS);
    for (const Opl2Operator& op : m.opl2.stream.chip.slot) {
        EXPECT_EQ(op.phase, 0u);
    }
    // The timers run all the same.
    opl_write(0x02, 0xFF);
    opl_write(0x04, 0x01);
    m.clock += 10 * OPL2_SAMPLE_CLOCKS;
    EXPECT_EQ(port_in8(0x388), 0xC6);
}

// Changes to this figure are deliberate: a change of the chip, the player or the tune. Say
// which in the commit that updates it.
TEST(MachineAudio, GoldenChecksumOfTheFirst10SecondsOfTheTune)
{
    play_tune(TICKS_10_S);
    host::Machine& m = host::machine();
    m.clock = std::max(m.clock, uint64_t{10} * 288 * OPL2_SAMPLE_RATE_HZ);
    std::vector<int16_t> audio = host::take_audio(m);
    audio.resize(10 * OPL2_SAMPLE_RATE_HZ);
    EXPECT_EQ(fnv1a(audio), 0x6d5245794a0d86c5ull);
}

TEST(MachineAudio, OplResetLeavesNoSound)
{
    play_tune(TICKS_10_S);
    opl_reset();
    host::Machine& m = host::machine();
    host::take_audio(m);
    m.clock += OPL2_SAMPLE_RATE_HZ * OPL2_SAMPLE_CLOCKS;  // one second later
    const std::vector<int16_t> after = host::take_audio(m);
    ASSERT_GT(after.size(), 40000u);
    // RR 0 and F-number 0 freeze every envelope and phase: what stays is a constant level.
    const auto [low, high] = std::minmax_element(after.begin() + 2, after.end());
    EXPECT_EQ(*low, *high);
}

TEST(MachineAudio, TheObserverGetsEverySampleInOrder)
{
    host::reset_machine();
    std::vector<int16_t> observed;
    host::set_audio_observer(host::machine(), [&](const int16_t* samples, size_t n) {
        observed.insert(observed.end(), samples, samples + n);
    });
    opl_write(0x01, 0x20);
    opl_write(0x23, 0x01);
    opl_write(0x63, 0xF0);
    opl_write(0xB0, 0x32);
    host::Machine& m = host::machine();
    m.clock += 1000 * OPL2_SAMPLE_CLOCKS;
    host::advance_audio(m);
    const std::vector<int16_t> rendered = opl2_render_log(m.opl2.log, m.clock);
    ASSERT_LE(observed.size(), rendered.size());
    EXPECT_GE(observed.size() + 2, rendered.size());
    EXPECT_TRUE(std::equal(observed.begin(), observed.end(), rendered.begin()));
    EXPECT_TRUE(host::take_audio(m).empty());
}

}  // namespace
