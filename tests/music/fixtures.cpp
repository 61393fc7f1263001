/*
 * Turns short pattern descriptions into RAD module bytes, and the host machine's port trace into
 * the chip writes that tests compare. build lays out the module and gets each pattern's bytes from
 * pattern_bytes; start hands a module to the player, and run_ticks then cuts the trace into one
 * list per tick. The trace and player_state are global, and start does not reset the machine, so a
 * test that needs a fresh one resets it first.
 */
#include "tests/music/fixtures.h"

#include <cstdio>
#include <ostream>

#include "music/line_sequencing.h"
#include "music/player_state.h"

namespace music_test {

std::vector<uint8_t> pattern_bytes(const std::vector<Line>& lines)
{
    std::vector<uint8_t> bytes;
    for (size_t l = 0; l < lines.size(); ++l) {
        bytes.push_back(static_cast<uint8_t>(lines[l].number | (l + 1 == lines.size() ? 0x80 : 0)));
        const std::vector<Note>& notes = lines[l].notes;
        for (size_t n = 0; n < notes.size(); ++n) {
            bytes.push_back(
                static_cast<uint8_t>(notes[n].channel | (n + 1 == notes.size() ? 0x80 : 0)));
            bytes.push_back(notes[n].note);
            bytes.push_back(notes[n].command);
            // The parameter byte exists only when the effect nibble is not zero: command 0x10
            // makes a three-byte record, 0x1C a four-byte one. A parameter given with effect 0 is
            // dropped.
            if (notes[n].command & 0x0F) {
                bytes.push_back(notes[n].parameter);
            }
        }
    }
    return bytes;
}

std::vector<uint8_t> ModuleBuilder::build() const
{
    std::vector<uint8_t> m = {'R', 'A', 'D', ' ', 'b', 'y', ' ', 't',
                              'e', 's', 't', 's', ' ', ' ', ' ', ' '};
    m.push_back(0x10);
    m.push_back(flags);
    if (flags & 0x80) {
        m.insert(m.end(), description.begin(), description.end());
        m.push_back(0);
    }
    for (const auto& [number, record] : instruments) {
        m.push_back(number);
        m.insert(m.end(), record.begin(), record.end());
    }
    m.push_back(0);
    m.push_back(static_cast<uint8_t>(orders.size()));
    m.insert(m.end(), orders.begin(), orders.end());
    const size_t table = m.size();
    // The new bytes are zero, so a pattern that is not in the map keeps offset 0, which means no
    // data.
    m.resize(table + 64);
    for (const auto& [number, lines] : patterns) {
        // An offset at or before the current end is ignored and the pattern simply follows the
        // last one.
        if (auto at = pattern_offsets.find(number);
            at != pattern_offsets.end() && at->second > m.size()) {
            m.resize(at->second);
        }
        // The offset counts from the module's start, low byte first, and is taken before the bytes
        // go in. Numbers must stay below 32: 2 * 31 + 1 is the table's last byte.
        m[table + 2 * number] = static_cast<uint8_t>(m.size());
        m[table + 2 * number + 1] = static_cast<uint8_t>(m.size() >> 8);
        const std::vector<uint8_t> bytes = pattern_bytes(lines);
        m.insert(m.end(), bytes.begin(), bytes.end());
    }
    return m;
}

std::ostream& operator<<(std::ostream& out, const ChipWrite& write)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X<-%02X", write.reg, write.value);
    return out << text;
}

std::vector<ChipWrite> chip_writes(size_t from)
{
    const std::vector<host::TraceEntry>& trace = host::machine().trace;
    std::vector<ChipWrite> writes;
    // No register is selected yet, so a data write seen before any select is skipped.
    int reg = -1;
    for (size_t i = from; i < trace.size(); ++i) {
        const host::TraceEntry& e = trace[i];
        if (e.event != host::Event::PortOut8) {
            continue;
        }
        if (e.port == 0x388) {
            reg = e.value;
        } else if (e.port == 0x389 && reg >= 0) {
            writes.push_back({static_cast<uint8_t>(reg), static_cast<uint8_t>(e.value)});
        }
    }
    return writes;
}

void reset_all()
{
    host::reset_machine();
    player_state = PlayerState{};
}

bool start(const std::vector<uint8_t>& module)
{
    player_state = PlayerState{};  // as a freshly started program has it
    const bool started = player_init(module.data(), static_cast<uint32_t>(module.size()));
    // Drops the writes of start-up, so that tests see only those of the ticks.
    host::machine().trace.clear();
    return started;
}

std::vector<std::vector<ChipWrite>> run_ticks(int n)
{
    std::vector<std::vector<ChipWrite>> ticks;
    for (int t = 0; t < n; ++t) {
        // The trace keeps growing from tick to tick; its size beforehand marks where this tick's
        // writes begin.
        const size_t from = host::machine().trace.size();
        player_tick();
        ticks.push_back(chip_writes(from));
    }
    return ticks;
}

std::vector<int> ticks_with_writes(int n)
{
    std::vector<int> ticks;
    const auto writes = run_ticks(n);
    for (int t = 0; t < n; ++t) {
        if (!writes[t].empty()) {
            ticks.push_back(t);
        }
    }
    return ticks;
}

const std::vector<std::pair<uint8_t, Instrument>> TUNE_INSTRUMENTS = {
    {1, {0xC0, 0xE0, 0x03, 0x00, 0xF6, 0xA8, 0xF8, 0x58, 0x08, 0x00, 0x00}},
    {2, {0xE2, 0xC2, 0x02, 0x0D, 0xF7, 0x50, 0xF6, 0xF6, 0x08, 0x01, 0x02}},
    {3, {0x62, 0xC2, 0x09, 0x0D, 0xF0, 0x50, 0xF6, 0xF6, 0x08, 0x00, 0x01}},
    {5, {0xE0, 0xCF, 0xC0, 0x00, 0x97, 0xF0, 0xF4, 0x84, 0x0E, 0x03, 0x00}},
    {11, {0xE2, 0x82, 0x09, 0x0D, 0xF0, 0x60, 0xF6, 0xF6, 0x08, 0x00, 0x01}},
    {12, {0xE2, 0x80, 0x02, 0x17, 0xF0, 0x60, 0xF6, 0xF6, 0x0C, 0x00, 0x02}},
    {17, {0xC0, 0x50, 0x04, 0x00, 0xF6, 0xF2, 0x16, 0x52, 0x0E, 0x00, 0x03}},
};

}  // namespace music_test
