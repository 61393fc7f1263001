/*
 * Plays the module tick by tick without sound, to learn how long a pass lasts and which pitches it
 * reaches. play_passes sets up a Player at order entry 0 and calls tick until the song has come
 * round twice. On a line tick, tick hands the line's records to play_note, which sets notes,
 * slides and speed, and moves on through next_order at a pattern's end or break; update_effects
 * then moves the slides on every tick. The Player reads the order list and offsets from the same
 * Figures into which it writes the pitch ranges, so those must be filled first.
 */
#include "tools/radc/rad_pass.h"

#include <stdexcept>

#include "tools/radc/module_bytes.h"

namespace radc {
namespace {

// Indexed by note 1 to 12; entry 0 is a filler, and the callers check the range before they index.
constexpr uint16_t NOTE_FNUMS[13] = {0, 363, 385, 408, 432, 458, 485, 514, 544, 577, 611, 647, 686};

// One channel's shadows and slides, as the player keeps them.
struct Channel {
    // freq_high holds the key-on bit 0x20, the block in bits 2 to 4 and the top two bits of the
    // frequency number; freq_low holds the other eight.
    uint8_t freq_low = 0, freq_high = 0;
    // Speed and target outlive the line, so a later tone slide without a parameter or note can
    // carry on with them. tone_active and porta_step are cleared at each line tick.
    uint8_t tone_speed = 1;
    uint16_t tone_target = 0;
    bool tone_active = false;
    int8_t porta_step = 0;
};

struct Player {
    const Bytes& b;
    Figures& f;
    std::array<Channel, 9> ch{};
    uint8_t speed = 0, countdown = 0, line = 0;
    size_t order_pos = 0;
    // Offset of the next line record still to play; 0 means the pattern has none left.
    uint16_t line_ptr = 0;

    // Puts block and frequency number on one linear scale of 344 steps a block, so slides can
    // cross blocks by plain addition. Block 4 with number 363 is 4 * 344 + 363 - 342 = 1397.
    uint16_t get_pitch(const Channel& c) const
    {
        int block = (c.freq_high >> 2) & 7;
        int fnum = (c.freq_high & 3) << 8 | c.freq_low;
        return static_cast<uint16_t>(block * 344 + fnum - 342);
    }
    void set_pitch(Channel& c, uint16_t pitch)
    {
        f.slide_pitch.add(pitch);
        // The inverse of get_pitch, with the number brought into 342 to 685. Note 12 of octave 0
        // has number 686, pitch 344, and comes back as block 1, number 342. The mask keeps the
        // key-on bit, so a slide does not release the note.
        int block = pitch / 344;
        int fnum = pitch % 344 + 342;
        c.freq_high = static_cast<uint8_t>((c.freq_high & 0xE0) | block << 2 | fnum >> 8);
        c.freq_low = static_cast<uint8_t>(fnum & 0xFF);
    }
    // Goes to the next entry, wrapping to 0 after the last, and follows jump entries until one
    // names a pattern. Returns false when that pattern is not stored; its lines then pass empty.
    bool next_order()
    {
        size_t pos = order_pos + 1 < f.order.size() ? order_pos + 1 : 0;
        for (size_t hops = 0;; ++hops) {
            order_pos = pos;
            uint8_t e = f.order[pos];
            if (!(e & 0x80)) {
                line_ptr = f.pattern_offsets[e & 31];
                return line_ptr != 0;
            }
            // A chain with more jumps than the list has entries must have visited one twice.
            if (hops > f.order.size()) {
                throw std::runtime_error("the order list jumps in a circle");
            }
            pos = e & 0x7F;
            if (pos >= f.order.size()) {
                throw std::runtime_error("a jump leaves the order list");
            }
        }
    }
    // Returns the pattern break line, or -1.
    int play_note(Channel& c, uint8_t note_byte, uint8_t command, uint8_t parameter)
    {
        int effect = command & 0x0F;
        int note = note_byte & 0x0F;
        int octave = (note_byte >> 4) & 7;
        if (note_byte) {
            // With effect 3 the note is a target to slide to, not a note to strike, so this
            // returns before the key bit and frequency are touched.
            if (effect == 3) {
                if (note >= 1 && note <= 12) {
                    c.tone_target = static_cast<uint16_t>(octave * 344 + NOTE_FNUMS[note] - 342);
                    f.tone_target.add(c.tone_target);
                    c.tone_active = true;
                    if (parameter) {
                        c.tone_speed = parameter;
                    }
                }
                return -1;
            }
            // Releases the key first. A key-off stops there and keeps its frequency; notes 1 to 12
            // set the bit again below.
            c.freq_high &= 0xDF;
            if (note >= 1 && note <= 12) {
                f.note_pitch.add(octave * 344 + NOTE_FNUMS[note] - 342);
                c.freq_high = static_cast<uint8_t>(0x20 | octave << 2 | NOTE_FNUMS[note] >> 8);
                c.freq_low = static_cast<uint8_t>(NOTE_FNUMS[note] & 0xFF);
            }
        }
        switch (effect) {
            case 1:
                c.porta_step = static_cast<int8_t>(parameter);
                break;
            case 2:
                c.porta_step = static_cast<int8_t>(-parameter);
                break;
            case 3:
                if (parameter) {
                    c.tone_speed = parameter;
                }
                c.tone_active = true;
                break;
            case 5:
                c.tone_active = true;
                break;
            case 0x0D:
                // The break line goes back to tick, which drops the rest of the current line;
                // values of 64 and up are ignored.
                return parameter < 64 ? parameter : -1;
            case 0x0F:
                speed = parameter;
                break;
            default:
                break;
        }
        return -1;
    }
    void update_effects()
    {
        for (Channel& c : ch) {
            if (c.porta_step) {
                set_pitch(c, static_cast<uint16_t>(get_pitch(c) + c.porta_step));
            }
            if (c.tone_active) {
                uint16_t step = static_cast<uint16_t>(static_cast<int8_t>(c.tone_speed));
                uint16_t p = get_pitch(c);
                uint16_t t = c.tone_target;
                if (p < t) {
                    p = static_cast<uint16_t>(p + step);
                    // Clamps at the target so the slide cannot overshoot: from 100 to 110 at speed
                    // 4 it goes 104, 108, 110 and stops.
                    if (p >= t) {
                        p = t;
                    }
                } else if (p > t) {
                    p = static_cast<uint16_t>(p - step);
                    if (p <= t) {
                        p = t;
                    }
                }
                if (p == t) {
                    c.tone_active = false;
                }
                set_pitch(c, p);
            }
        }
    }
    // One tick; true when it was a line tick.
    bool tick()
    {
        // Between lines only the slides move. The line tick runs them too, so at speed 3 a slide
        // moves three times a line.
        if (countdown) {
            --countdown;
            update_effects();
            return false;
        }
        for (Channel& c : ch) {
            c.porta_step = 0;
            c.tone_active = false;
        }
        int brk = -1;
        // Empty lines are not stored, so the record waits until the line counter reaches its
        // number.
        if (line_ptr && (b.at(line_ptr) & 0x7F) == line) {
            size_t i = line_ptr + 1u;
            for (bool last = false; !last && brk < 0;) {
                uint8_t channel_byte = b.at(i);
                uint8_t command = b.at(i + 2);
                uint8_t parameter = (command & 0x0F) ? b.at(i + 3) : 0;
                int channel = channel_byte & 0x0F;
                if (channel > 8) {
                    throw std::runtime_error("a note record names channel " +
                                             std::to_string(channel));
                }
                brk = play_note(ch[channel], b.at(i + 1), command, parameter);
                last = channel_byte & 0x80;
                i += record_size(b, i);
            }
            if (brk < 0) {
                line_ptr = (b.at(line_ptr) & 0x80) ? 0 : static_cast<uint16_t>(i);
            }
        }
        if (brk >= 0) {
            // A break line lasts one tick longer than a normal one: at speed 3 it takes 4 ticks,
            // not 3.
            countdown = speed;
            line = static_cast<uint8_t>(brk);
            if (next_order()) {
                for (;;) {
                    uint8_t lb = b.at(line_ptr);
                    if ((lb & 0x7F) >= line) {
                        break;
                    }
                    if (lb & 0x80) {
                        line_ptr = 0;
                        break;
                    }
                    size_t i = line_ptr + 1u;
                    for (bool last = false; !last; i += record_size(b, i)) {
                        last = b.at(i) & 0x80;
                    }
                    line_ptr = static_cast<uint16_t>(i);
                }
            }
        } else {
            // Uses the speed as it stands after this line's records, so an F acts on its own line.
            countdown = static_cast<uint8_t>(speed - 1);
            if (++line == 64) {
                line = 0;
                next_order();
            }
        }
        update_effects();
        return true;
    }
};

}  // namespace

void play_passes(const std::vector<uint8_t>& module, Figures& f)
{
    Bytes b{module};
    if (f.order.empty()) {
        return;
    }
    Player player{b, f};
    player.speed = f.flags & 0x1F;
    player.line_ptr = f.pattern_offsets[f.order[0] & 31];
    // Two passes: the second starts from the state the first leaves, as the loop does.
    constexpr long TICK_LIMIT = 1L << 24;
    int passes = 0;
    for (long t = 0; t < TICK_LIMIT; ++t) {
        // The position returns to the top while the last line is still counting down; without the
        // countdown test the pass would come out short.
        bool at_top = player.order_pos == 0 && player.line == 0 && player.countdown == 0;
        if (at_top && t > 0 && ++passes == 1) {
            f.ticks_per_pass = t;
        }
        if (passes == 2) {
            return;
        }
        player.tick();
    }
    throw std::runtime_error("the song does not come round to its start");
}

}  // namespace radc
