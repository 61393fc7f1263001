/*
 * Exercises the pitch and volume setters and the slides that update_effects advances by one step
 * per tick. Pitch is a linear scale, block * 344 + fnum - 342, in 16 unsigned bits, so crossing a
 * block border is plain addition and small negative pitches appear as values near 65535. The tests
 * preset mirrors and slide fields, run ticks, and compare the chip writes or the mirrors.
 * get_pitch works from the mirrors, so a pitch write has to update them as well.
 */
#include "music/pitch_effects.h"

#include <gtest/gtest.h>

#include "music/note_commands.h"
#include "music/opl2_access.h"
#include "tests/music/fixtures.h"

namespace music_test {
namespace {

ChannelState& channel(int ch)
{
    return player_state.channels[ch];
}

// Sets the mirrors only and sends nothing to the chip, so the trace holds just what the tested
// call writes. Keep fnum within 1023 and block within 7, or their upper bits run into the block
// and key-on bits.
void set_frequency(int ch, uint8_t block, uint16_t fnum, bool key_on = true)
{
    channel(ch).freq_high = static_cast<uint8_t>((key_on ? 0x20 : 0) | block << 2 | fnum >> 8);
    channel(ch).freq_low = static_cast<uint8_t>(fnum);
}

uint16_t fnum_of(int ch)
{
    return static_cast<uint16_t>((channel(ch).freq_high & 3) << 8 | channel(ch).freq_low);
}
uint8_t block_of(int ch)
{
    return (channel(ch).freq_high >> 2) & 7;
}

TEST(SetPitch, WritesBlockAndFnumHighRegisterFirst)
{
    struct Case {
        Pitch pitch;
        uint8_t block;
        uint16_t fnum;
    };
    // Within the scale a block covers 344 pitches, fnum 342 to 685: 1397 is 4 * 344 + 21, so block
    // 4 and fnum 363. Values from 0x8000 up count as negative, so 65194 is -342 and lands on fnum
    // 0.
    const std::vector<Case> cases = {
        {0, 0, 342},
        {343, 0, 685},
        {344, 1, 342},
        {1397, 4, 363},
        {2751, 7, 685},
        // Past the top, block 7 goes on up to fnum 1023 and stays there.
        {2752, 7, 686},
        {3089, 7, 1023},
        {3090, 7, 1023},
        {0x7FFF, 7, 1023},
        // Below zero, block 0 goes on down to fnum 0 and stays there.
        {65535, 0, 341},
        {65194, 0, 0},
        {65193, 0, 0},
        {0x8000, 0, 0}};
    for (const Case& c : cases) {
        host::reset_machine();
        channel(6).freq_high = 0xFF;  // key-on and the unused bits 6-7 are kept
        set_pitch(6, c.pitch);
        const uint8_t high = static_cast<uint8_t>(0xE0 | c.block << 2 | c.fnum >> 8);
        EXPECT_EQ(chip_writes(),
                  (std::vector<ChipWrite>{{0xB6, high}, {0xA6, static_cast<uint8_t>(c.fnum)}}))
            << c.pitch;
        EXPECT_EQ(channel(6).freq_high, high) << c.pitch;
    }
}

TEST(GetPitch, ReadsTheMirrors)
{
    host::reset_machine();
    EXPECT_EQ(get_pitch(0), 65194);  // never played: block 0, fnum 0
    set_frequency(0, 4, 363);
    EXPECT_EQ(get_pitch(0), 1397);
    set_frequency(0, 3, 686);  // note 12 as struck
    // 3 * 344 + 686 - 342 = 1376 is also the first pitch of block 4, so writing it back moves the
    // note there with fnum 342.
    EXPECT_EQ(get_pitch(0), 1376);
    set_pitch(0, get_pitch(0));
    EXPECT_EQ(block_of(0), 4);  // written back normalised
    EXPECT_EQ(fnum_of(0), 342);
}

TEST(UpdateEffects, Portamento)
{
    struct Case {
        uint8_t block;
        uint16_t fnum;
        int8_t step;
        uint8_t block_after;
        uint16_t fnum_after;
    };
    // Block 3 with fnum 686 is pitch 1376: one step up is 1377, block 4 and fnum 343, and one down
    // is 1375, block 3 and fnum 685. At the two ends no further block exists, so fnum leaves the
    // range 342 to 685 instead.
    for (const Case& c : std::vector<Case>{{4, 363, 1, 4, 364},
                                           {3, 686, -1, 3, 685},
                                           {3, 686, 1, 4, 343},
                                           {0, 342, -5, 0, 337},
                                           {7, 685, 10, 7, 695}}) {
        host::reset_machine();
        set_frequency(2, c.block, c.fnum);
        channel(2).porta_step = c.step;
        update_effects();
        EXPECT_EQ(block_of(2), c.block_after);
        EXPECT_EQ(fnum_of(2), c.fnum_after);
        EXPECT_EQ(channel(2).freq_high & 0x20, 0x20);
    }
}

TEST(UpdateEffects, PortamentoOnAReleasedChannelKeepsItReleased)
{
    host::reset_machine();
    set_frequency(1, 2, 500, false);
    channel(1).porta_step = 3;
    update_effects();
    // Fnum 500 + 3 is 0x1F7. The high byte has block 2 and fnum bit 8 but no 0x20, so the slide
    // does not key the channel on.
    EXPECT_EQ(chip_writes(), (std::vector<ChipWrite>{{0xB1, 0x09}, {0xA1, 0xF7}}));
}

// The pitches a tick wrote to the chip's frequency registers of a channel, 0xB0 + channel
// (block, fnum bits 8-9) then 0xA0 + channel (fnum bits 0-7), as Pitch.
std::vector<Pitch> pitches_written(const std::vector<ChipWrite>& writes, int ch)
{
    std::vector<Pitch> pitches;
    // -1 means no high byte is waiting. A low byte counts only after a high one and uses it up, so
    // each pitch comes from its own pair.
    int high = -1;
    for (const ChipWrite& w : writes) {
        if (w.reg == 0xB0 + ch) {
            high = w.value;
        } else if (w.reg == 0xA0 + ch && high >= 0) {
            const int block = (high >> 2) & 7;
            const int fnum = (high & 3) << 8 | w.value;
            pitches.push_back(static_cast<Pitch>(block * 344 + fnum - 342));
            high = -1;
        }
    }
    return pitches;
}

TEST(UpdateEffects, ToneSlide)
{
    struct Case {
        Pitch from;
        Pitch target;
        uint8_t speed;
        std::vector<Pitch> ticks;  // written on each tick while the slide runs, at most 3
    };
    // A step that would pass the target is cut to it and ends the slide: 1006 + 3 exceeds 1007, so
    // 1007 is written. Speed 200 is -56 as a signed byte, so from 1000 towards 2000 the first tick
    // gives 944.
    const std::vector<Case> cases = {
        {1000, 1005, 10, {1005}},
        {1005, 1000, 10, {1000}},
        // Already there: the target is written once, and the slide ends.
        {1000, 1000, 3, {1000}},
        {1000, 1007, 3, {1003, 1006, 1007}},
        {1007, 1000, 3, {1004, 1001, 1000}},
        // The speed is signed: above 127 it moves away from the target.
        {1000, 2000, 200, {944, 888, 832}},
        {2000, 1000, 200, {2056, 2112, 2168}},
        // Compared unsigned: a step down past 0 wraps to far above the target and goes on.
        {5, 2, 10, {65531, 65521, 65511}},
    };
    for (const Case& c : cases) {
        host::reset_machine();
        set_pitch(3, c.from);
        channel(3).tone_target = c.target;
        channel(3).tone_speed = c.speed;
        channel(3).tone_active = 1;
        std::vector<Pitch> written;
        // The loop also ends when the slide clears tone_active, so a list shorter than three shows
        // that the slide stopped by itself.
        for (int tick = 0; tick < 3 && channel(3).tone_active; ++tick) {
            host::machine().trace.clear();
            update_effects();
            const std::vector<Pitch> now = pitches_written(chip_writes(), 3);
            written.insert(written.end(), now.begin(), now.end());
        }
        EXPECT_EQ(written, c.ticks) << c.from << " -> " << c.target << " at " << int{c.speed};
    }
}

// Each slide on each channel alone: its registers written, no other channel's.
TEST(UpdateEffects, SlidesEveryChannel)
{
    struct Slide {
        const char* what;
        void (*set_up)(ChannelState& c);
        std::vector<uint8_t> (*registers)(int ch);
    };
    // Adding 0x23 to a channel's table entry reaches its carrier level register: for channel 3,
    // 0x28 + 0x23 = 0x4B.
    const Slide slides[] = {
        {"portamento", [](ChannelState& c) { c.porta_step = 5; },
         [](int ch) {
             return std::vector<uint8_t>{uint8_t(0xB0 + ch), uint8_t(0xA0 + ch)};
         }},
        {"volume slide", [](ChannelState& c) { c.volume_step = 3; },
         [](int ch) { return std::vector<uint8_t>{uint8_t(OPERATOR_OFFSETS[ch] + 0x23)}; }},
        {"tone slide",
         [](ChannelState& c) {
             c.tone_target = 1200;
             c.tone_active = 1;
         },
         [](int ch) {
             return std::vector<uint8_t>{uint8_t(0xB0 + ch), uint8_t(0xA0 + ch)};
         }},
    };
    for (const Slide& slide : slides) {
        for (int ch = 0; ch < 9; ++ch) {
            // The previous round's slide has to be gone before the next is armed, or its registers
            // would join this round's list.
            reset_all();
            set_frequency(ch, 3, 500);
            channel(ch).carrier_level = 0x10;
            slide.set_up(channel(ch));
            update_effects();
            std::vector<uint8_t> registers;
            for (const ChipWrite& w : chip_writes()) {
                registers.push_back(w.reg);
            }
            EXPECT_EQ(registers, slide.registers(ch)) << slide.what << " on channel " << ch;
        }
    }
}

TEST(UpdateEffects, PortamentoComesBeforeTheToneSlide)
{
    host::reset_machine();
    set_pitch(0, 1000);
    host::machine().trace.clear();
    channel(0).porta_step = 4;
    channel(0).tone_target = 1010;
    channel(0).tone_speed = 2;
    channel(0).tone_active = 1;
    update_effects();
    // Portamento takes 1000 to 1004, fnum 658, and the tone slide adds 2 from there, fnum 660. In
    // the opposite order the first pair would carry fnum 656.
    const auto high = static_cast<uint8_t>(2 << 2 | 2);  // block 2, fnums 658 and 660
    EXPECT_EQ(chip_writes(),
              (std::vector<ChipWrite>{
                  {0xB0, high}, {0xA0, 658 & 0xFF}, {0xB0, high}, {0xA0, 660 & 0xFF}}));
}

TEST(UpdateEffects, VolumeSlideStaysWithinTheScale)
{
    struct Case {
        uint8_t volume;
        int8_t step;
        std::vector<uint8_t> volumes;  // over three ticks
    };
    // A positive step lowers the volume: 30 with step 4 gives 26. Steps -128 and 127 check that
    // the result is clamped to 0 to 63 and does not wrap.
    for (const Case& c : std::vector<Case>{{5, 10, {0, 0, 0}},
                                           {60, -10, {63, 63, 63}},
                                           {30, 4, {26, 22, 18}},
                                           {30, -128, {63, 63, 63}},
                                           {30, 127, {0, 0, 0}}}) {
        host::reset_machine();
        // The register holds attenuation, so volume 30 is stored as 63 - 30 = 33. The 0x80 is the
        // key scale level, which each tick has to keep.
        channel(7).carrier_level = static_cast<uint8_t>(0x80 | (63 - c.volume));
        channel(7).volume_step = c.step;
        std::vector<uint8_t> volumes;
        for (int tick = 0; tick < 3; ++tick) {
            update_effects();
            volumes.push_back(63 - (channel(7).carrier_level & 0x3F));
            EXPECT_EQ(channel(7).carrier_level & 0xC0, 0x80);
        }
        EXPECT_EQ(volumes, c.volumes) << int{c.volume} << " " << int{c.step};
        EXPECT_EQ(chip_writes().size(), 3u);  // written every tick, also when unchanged
    }
}

TEST(SetVolume, LoudestAboveSixtyThreeAndKeepsKeyScaleLevel)
{
    host::reset_machine();
    channel(3).carrier_level = 0xC5;
    // 200 is cut to 63, which is level 0, leaving just the key scale bits 0xC0.
    set_volume(3, 200);
    EXPECT_EQ(chip_writes(), (std::vector<ChipWrite>{{0x4B, 0xC0}}));
    set_volume(8, 0);
    EXPECT_EQ(chip_writes().back(), (ChipWrite{0x55, 0x3F}));
}

}  // namespace
}  // namespace music_test
