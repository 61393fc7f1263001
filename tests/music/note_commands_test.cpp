/*
 * Feeds single note records to play_note and checks the register writes they cause and the channel
 * state they leave. The fixture starts a module with the tune's instruments before each test,
 * because play_note takes instruments and mirrors from the player state. play then runs one
 * record, keeps its outcome and returns the writes of that record alone. A struck note shows a
 * fixed order: release of the old note, the instrument's bytes if one is named and found, the new
 * pitch with key-on, and last the effect.
 */
#include "music/note_commands.h"

#include <gtest/gtest.h>

#include "music/player_state.h"
#include "tests/music/fixtures.h"

namespace music_test {
namespace {

class NoteCommands : public ::testing::Test {
  protected:
    void SetUp() override
    {
        host::reset_machine();
        ModuleBuilder b;
        b.instruments = TUNE_INSTRUMENTS;
        module_ = b.build();
        ASSERT_TRUE(start(module_));
    }

    std::vector<ChipWrite> play(uint8_t channel, uint8_t note, uint8_t command,
                                uint8_t parameter = 0)
    {
        // Start-up and earlier records have already filled the trace, so its length marks where
        // this record's writes begin.
        const size_t from = host::machine().trace.size();
        outcome_ = play_note(channel, note, command, parameter);
        return chip_writes(from);
    }

    ChannelState& channel(int ch) { return player_state.channels[ch]; }

    // The player keeps a pointer to these bytes, not a copy, so they have to live as long as the
    // test.
    std::vector<uint8_t> module_;
    NoteOutcome outcome_{};
};

TEST_F(NoteCommands, StruckNoteWithInstrumentMakesFourteenWrites)
{
    // One release, eleven instrument bytes and two pitch writes make fourteen. 0x26 is key-on
    // 0x20, block 1 as 0x04 and the top fnum bits 2; with 0x41 the fnum is 0x241, or 577.
    const std::vector<ChipWrite> expected = {{0xB0, 0x00}, {0x20, 0x80}, {0x23, 0xE2}, {0x40, 0x17},
                                             {0x43, 0x02}, {0x60, 0x60}, {0x63, 0xF0}, {0x80, 0xF6},
                                             {0x83, 0xF6}, {0xE0, 0x02}, {0xE3, 0x00}, {0xC0, 0x0C},
                                             {0xA0, 0x41}, {0xB0, 0x26}};
    EXPECT_EQ(play(0, 0x19, 0xC0), expected);  // octave 1, A, instrument 12
    EXPECT_FALSE(outcome_.pattern_break);
    EXPECT_EQ(channel(0).carrier_level, 0x02);
    EXPECT_EQ(channel(0).freq_low, 0x41);
    EXPECT_EQ(channel(0).freq_high, 0x26);
}

TEST_F(NoteCommands, UndefinedInstrumentLoadsNothing)
{
    play(2, 0x29, 0x20);  // instrument 2 sounding on channel 2
    const uint8_t level = channel(2).carrier_level;
    // The release repeats channel 2's old high byte 0x2A without key-on, giving 0x0A. Volume 40
    // becomes level 63 - 40 = 23, or 0x17, written after the key-on.
    const std::vector<ChipWrite> expected = {
        {0xB2, 0x0A}, {0xA2, 0xB0}, {0xB2, 0x2D}, {0x45, 0x17}};
    EXPECT_EQ(play(2, 0x34, 0x4C, 40), expected);  // octave 3, E, instrument 4, volume 40
    EXPECT_EQ(channel(2).carrier_level, (level & 0xC0) | 23);
}

// Start-up keeps the entries a module does not list: instrument 17's, which the start-up on
// the tune's instruments made, lies past the end of a module started after it that lists
// none. Nothing is loaded, and nothing outside the module read.
TEST_F(NoteCommands, AnEntryLeftPastTheModulesEndLoadsNothing)
{
    const uint16_t left = player_state.instrument_ptrs[16];
    const std::vector<uint8_t> small = ModuleBuilder{}.build();
    ASSERT_GT(left + 11u, small.size());
    ASSERT_TRUE(player_init(small.data(), static_cast<uint32_t>(small.size())));
    EXPECT_EQ(player_state.instrument_ptrs[16], left);
    const std::vector<ChipWrite> expected = {{0xB3, 0x00}, {0xA3, 0x41}, {0xB3, 0x26}};
    EXPECT_EQ(play(3, 0x80 | 0x19, 0x10), expected);  // octave 1, A, instrument 17
}

TEST_F(NoteCommands, InstrumentSeventeenUsesTheNoteBytesTopBit)
{
    // The note byte's top bit counts 16 and the command's high nibble gives the rest, so 0x80 and
    // 0x10 make 16 + 1 = 17. Octave 2 and note 1 are unaffected.
    const std::vector<ChipWrite> writes = play(8, 0x80 | 0x21, 0x10);
    ASSERT_EQ(writes.size(), 14u);
    EXPECT_EQ(writes[1], (ChipWrite{0x32, 0x50}));  // modulator of channel 8, byte 1 of 17
    EXPECT_EQ(writes[4], (ChipWrite{0x55, 0x04}));  // carrier level of channel 8
    EXPECT_EQ(writes[11], (ChipWrite{0xC8, 0x0E}));
}

TEST_F(NoteCommands, KeyOffWithInstrumentLoadsItAndKeysNothingOn)
{
    play(3, 0x21, 0x00);
    // Note 15 is key-off. It turns 0x29 into 0x09 and the eleven instrument writes follow; no
    // pitch is written, hence 12 and not 14.
    const std::vector<ChipWrite> writes = play(3, 0x0F, 0x20);
    ASSERT_EQ(writes.size(), 12u);
    EXPECT_EQ(writes[0], (ChipWrite{0xB3, 0x09}));
    EXPECT_EQ(writes[1], (ChipWrite{0x28, 0xC2}));
    EXPECT_EQ(writes[11], (ChipWrite{0xC3, 0x08}));
    EXPECT_EQ(channel(3).freq_high, 0x09);
}

TEST_F(NoteCommands, NotesWithoutFrequencyLeaveTheChannelReleased)
{
    for (uint8_t note : {0x3D, 0x3E, 0x30}) {  // notes 13, 14, and 0 in a non-zero byte
        play(1, 0x39, 0x00);
        const std::vector<ChipWrite> writes = play(1, note, 0x00);
        EXPECT_EQ(writes, (std::vector<ChipWrite>{{0xB1, 0x0E}})) << int{note};
    }
}

TEST_F(NoteCommands, RecordWithoutNoteOnlyCarriesItsEffect)
{
    play(4, 0x39, 0x00);
    const ChannelState before = channel(4);
    // The tune does define an instrument 5, so it is the zero note byte that prevents the load,
    // not an empty entry.
    EXPECT_TRUE(play(4, 0x00, 0x50).empty());  // instrument nibble 5 is not loaded
    EXPECT_EQ(channel(4).freq_high, before.freq_high);
    EXPECT_EQ(channel(4).carrier_level, before.carrier_level);
}

TEST_F(NoteCommands, ToneSlideNoteIsATargetNotStruck)
{
    EXPECT_TRUE(play(0, 0x39, 0x03, 0).empty());
    // Note 9 has fnum 577, so the target is 3 * 344 + 577 - 342 = 1267. Parameter 0 keeps the
    // former speed, here 1.
    EXPECT_EQ(channel(0).tone_target, 1267);
    EXPECT_EQ(channel(0).tone_active, 1);
    EXPECT_EQ(channel(0).tone_speed, 1);
    EXPECT_TRUE(play(0, 0x21, 0x13, 9).empty());  // instrument 1 is not loaded either
    EXPECT_EQ(channel(0).tone_target, 2 * 344 + 363 - 342);
    EXPECT_EQ(channel(0).tone_speed, 9);
    for (uint8_t note : {0x0F, 0x30, 0x3D}) {
        // These notes give no pitch to slide to, so the whole command is dropped: even the
        // parameter 7 does not reach the speed.
        channel(0) = ChannelState{};
        EXPECT_TRUE(play(0, note, 0x03, 7).empty()) << int{note};
        EXPECT_EQ(channel(0).tone_active, 0) << int{note};
        EXPECT_EQ(channel(0).tone_speed, 1) << int{note};
        EXPECT_EQ(channel(0).tone_target, 0) << int{note};
    }
}

TEST_F(NoteCommands, EffectTable)
{
    struct Case {
        uint8_t effect;
        uint8_t parameter;
        int8_t porta_step;
        int8_t volume_step;
        uint8_t tone_speed;
        uint8_t tone_active;
        uint8_t speed;
        bool pattern_break;
        std::vector<ChipWrite> writes;
    };
    // In effects 5 and A a parameter below 50 is the step itself, and a larger one gives 50 minus
    // it, so 55 makes -5. Effect 1 takes its byte as signed: 200 is -56. Effect C cuts 70 to 63,
    // which is level 0, and keeps the key scale bits 0x40.
    const std::vector<Case> cases = {
        {0x0, 0, 0, 0, 1, 0, 3, false, {}},
        {0x1, 5, 5, 0, 1, 0, 3, false, {}},
        {0x1, 200, -56, 0, 1, 0, 3, false, {}},
        {0x2, 5, -5, 0, 1, 0, 3, false, {}},
        {0x3, 0, 0, 0, 1, 1, 3, false, {}},
        {0x3, 12, 0, 0, 12, 1, 3, false, {}},
        {0x4, 99, 0, 0, 1, 0, 3, false, {}},
        {0x5, 45, 0, 45, 1, 1, 3, false, {}},
        {0x5, 55, 0, -5, 1, 1, 3, false, {}},
        {0x6, 1, 0, 0, 1, 0, 3, false, {}},
        {0x7, 1, 0, 0, 1, 0, 3, false, {}},
        {0x8, 1, 0, 0, 1, 0, 3, false, {}},
        {0x9, 1, 0, 0, 1, 0, 3, false, {}},
        {0xA, 45, 0, 45, 1, 0, 3, false, {}},
        {0xA, 55, 0, -5, 1, 0, 3, false, {}},
        {0xA, 50, 0, 0, 1, 0, 3, false, {}},
        {0xA, 0, 0, 0, 1, 0, 3, false, {}},
        {0xB, 1, 0, 0, 1, 0, 3, false, {}},
        {0xC, 40, 0, 0, 1, 0, 3, false, {{0x43, 0x40 | 23}}},
        {0xC, 70, 0, 0, 1, 0, 3, false, {{0x43, 0x40}}},
        {0xD, 63, 0, 0, 1, 0, 3, true, {}},
        {0xD, 64, 0, 0, 1, 0, 3, false, {}},
        {0xE, 1, 0, 0, 1, 0, 3, false, {}},
        {0xF, 0, 0, 0, 1, 0, 0, false, {}},
        {0xF, 200, 0, 0, 1, 0, 200, false, {}},
    };
    for (const Case& c : cases) {
        channel(0) = ChannelState{};
        channel(0).carrier_level = 0x7F;  // key scale level 1, silent
        // Effect F changes the player-wide speed, which a fresh channel state does not undo.
        player_state.speed = 3;
        const std::vector<ChipWrite> writes = play(0, 0, c.effect, c.parameter);
        const std::string what =
            "effect " + std::to_string(c.effect) + " " + std::to_string(c.parameter);
        EXPECT_EQ(writes, c.writes) << what;
        EXPECT_EQ(channel(0).porta_step, c.porta_step) << what;
        EXPECT_EQ(channel(0).volume_step, c.volume_step) << what;
        EXPECT_EQ(channel(0).tone_speed, c.tone_speed) << what;
        EXPECT_EQ(channel(0).tone_active, c.tone_active) << what;
        EXPECT_EQ(player_state.speed, c.speed) << what;
        EXPECT_EQ(outcome_.pattern_break, c.pattern_break) << what;
        if (c.pattern_break) {
            EXPECT_EQ(outcome_.break_line, c.parameter);
        }
    }
}

TEST_F(NoteCommands, ToneSlideWithVolumeSlideStrikesItsNote)
{
    // A target set beforehand shows that effect 5, unlike effect 3, strikes its note at once and
    // leaves the target alone.
    channel(5).tone_target = 900;
    const std::vector<ChipWrite> writes = play(5, 0x39, 0x05, 3);
    EXPECT_EQ(writes, (std::vector<ChipWrite>{{0xB5, 0x00}, {0xA5, 0x41}, {0xB5, 0x2E}}));
    EXPECT_EQ(channel(5).tone_active, 1);
    EXPECT_EQ(channel(5).tone_target, 900);
    EXPECT_EQ(channel(5).volume_step, 3);
}

TEST_F(NoteCommands, ChannelsBeyondEightAreIgnored)
{
    // The two commands carry a volume and a pattern break, which would both leave a mark on a
    // valid channel.
    EXPECT_TRUE(play(9, 0x39, 0x1C, 10).empty());
    EXPECT_TRUE(play(127, 0x39, 0x1D, 10).empty());
    EXPECT_FALSE(outcome_.pattern_break);
}

}  // namespace
}  // namespace music_test
