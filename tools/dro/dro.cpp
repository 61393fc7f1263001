/*
 * Brings OPL2 register writes from two sources into one form and finds where they differ. read_dro
 * decodes a DRO 2.0 file, while capture_chip_log replays a log through a table of register values
 * and filters it as DOSBox would. Both fill a Capture, a snapshot followed by writes timed in
 * microseconds, and compare walks two of these in step. No state is kept between calls.
 */
#include "tools/dro/dro.h"

#include <cstdio>
#include <sstream>

#include "platform/pc_hardware.h"

namespace dro {

namespace {

constexpr char SIGNATURE[] = "DBRAWOPL";
constexpr size_t HEADER_BYTES = 26;
// The offsets skip 06-07 and 0E-0F, so a slot cannot be computed as a plain 0 to 17.
constexpr uint8_t OPERATOR_SLOTS[18] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x09, 0x0A,
                                        0x0B, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15};

bool is_key_register(uint8_t reg)
{
    return reg >= 0xB0 && reg <= 0xB8;
}

// DOSBox's timer emulation takes these; the capture never sees them, whatever the codemap.
bool is_timer_register(uint8_t reg)
{
    return reg >= 0x02 && reg <= 0x04;
}

// Starts at the highest byte, so 02 00 reads as 2. There is no bounds check: the caller must know
// that at + bytes lies within the file.
uint32_t read_le(const std::vector<uint8_t>& file, size_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | file[at + i];
    }
    return value;
}

std::string hex(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

}  // namespace

std::string milliseconds(uint64_t time_us)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llu.%03llu", static_cast<unsigned long long>(time_us / 1000),
                  static_cast<unsigned long long>(time_us % 1000));
    return text;
}

// The order matters, as a code is an index into this list: code 5 is register 20, code 6 is 40.
// The 5 + 18 * 5 + 9 * 3 = 122 entries fit in seven bits, leaving bit 7 for the bank.
std::vector<uint8_t> opl2_codemap()
{
    std::vector<uint8_t> codemap = {0x01, 0x04, 0x05, 0x08, 0xBD};
    for (uint8_t slot : OPERATOR_SLOTS) {
        for (uint8_t base : {0x20, 0x40, 0x60, 0x80, 0xE0}) {
            codemap.push_back(static_cast<uint8_t>(base + slot));
        }
    }
    for (uint8_t channel = 0; channel < 9; ++channel) {
        for (uint8_t base : {0xA0, 0xB0, 0xC0}) {
            codemap.push_back(static_cast<uint8_t>(base + channel));
        }
    }
    return codemap;
}

// capture is cleared first but filled while the pairs are read, so after a false return it can
// hold part of the file.
bool read_dro(const std::vector<uint8_t>& file, Capture& capture, std::string& error)
{
    capture = {};
    if (file.size() < HEADER_BYTES || std::string(file.begin(), file.begin() + 8) != SIGNATURE) {
        error = "not a DRO file (no DBRAWOPL signature)";
        return false;
    }
    const uint32_t major = read_le(file, 8, 2), minor = read_le(file, 10, 2);
    if (major != 2 || minor != 0) {
        error = "DRO version " + std::to_string(major) + "." + std::to_string(minor) +
                ", only 2.0 is read";
        return false;
    }
    const uint32_t pairs = read_le(file, 12, 4);
    if (file[21] != 0 || file[22] != 0) {
        error = "DRO format or compression at offset 21 is not 0";
        return false;
    }
    const uint8_t short_delay = file[23], long_delay = file[24], codemap_bytes = file[25];
    const size_t body = HEADER_BYTES + codemap_bytes;
    // The first test keeps the unsigned subtraction from wrapping. With a codemap of 122 bytes the
    // body starts at 148, so 10 pairs need 168 bytes; bytes after the last pair are ignored.
    if (file.size() < body || (file.size() - body) / 2 < pairs) {
        error = "DRO file ends before its " + std::to_string(pairs) + " pairs";
        return false;
    }
    const std::vector<uint8_t> codemap(file.begin() + HEADER_BYTES, file.begin() + body);

    uint64_t time_ms = 0;
    bool keyed_on = false;
    capture.resolution_us = DRO_RESOLUTION_US;
    for (uint32_t i = 0; i < pairs; ++i) {
        const size_t at = body + 2 * i;
        const uint8_t code = file[at], value = file[at + 1];
        // The delay codes are matched on the whole byte and before the codemap, so they win over a
        // register at the same index. A short value of 0 waits 1 ms, a long value of 1 waits 512
        // ms.
        if (code == short_delay) {
            time_ms += value + 1u;
        } else if (code == long_delay) {
            time_ms += (value + 1u) * 256;
        } else if ((code & 0x7F) >= codemap.size()) {
            error = "code " + hex(code) + " at offset " + std::to_string(at) +
                    " is outside the codemap of " + std::to_string(codemap.size());
            return false;
        } else if ((code & 0x80) == 0) {  // the second bank: noise on an OPL2
            const uint8_t reg = codemap[code];
            // The snapshot has no key registers: the first one written is the key-on.
            keyed_on = keyed_on || is_key_register(reg);
            if (keyed_on) {
                capture.writes.push_back({time_ms * 1000, reg, value});
            } else {
                // A register written more than once before the key-on keeps its last value.
                capture.snapshot[reg] = value;
            }
        }
    }
    return true;
}

// Takes the registers as zero at the start of the log, whose clocks must not run backwards, since
// the times are unsigned differences. A log without a key-on gives an empty capture.
Capture capture_chip_log(const std::vector<Opl2Write>& log)
{
    bool in_codemap[256] = {};
    for (uint8_t reg : opl2_codemap()) {
        in_codemap[reg] = true;
    }
    uint8_t registers[256] = {};
    Capture capture;
    bool capturing = false;
    uint64_t start_clock = 0;
    for (const Opl2Write& w : log) {
        // Skipped writes do not reach the registers table either, which keeps 04 out of the
        // snapshot although the codemap has it.
        if (!in_codemap[w.reg] || is_timer_register(w.reg)) {
            continue;
        }
        // The snapshot is taken before this write is stored, so it shows the chip as it was just
        // before the key-on.
        if (!capturing && is_key_register(w.reg) && (w.value & 0x20) != 0) {
            capturing = true;
            start_clock = w.clock;
            for (int reg = 0; reg < 256; ++reg) {
                if (in_codemap[reg] && registers[reg] != 0 && !is_key_register(uint8_t(reg))) {
                    capture.snapshot[static_cast<uint8_t>(reg)] = registers[reg];
                }
            }
        }
        // The write that starts the capture passes this test at time 0: its register cannot have
        // held bit 5 before, or the capture would have begun earlier.
        if (capturing && registers[w.reg] != w.value) {
            // Multiplying before dividing keeps the fraction of a second; the result rounds down
            // to a microsecond.
            const uint64_t time_us = (w.clock - start_clock) * 1000000 / MASTER_CLOCK_HZ;
            capture.writes.push_back({time_us, w.reg, w.value});
        }
        // Done before and during the capture alike: the snapshot needs the earlier values, the
        // test for unchanged writes the later ones.
        registers[w.reg] = w.value;
    }
    return capture;
}

std::string compare(const Capture& dosbox, const Capture& ours, uint32_t tolerance_ms, bool prefix)
{
    for (const auto& [reg, value] : dosbox.snapshot) {
        const auto other = ours.snapshot.find(reg);
        if (other == ours.snapshot.end() || other->second != value) {
            return "snapshot register " + hex(reg) + ": DOSBox " + hex(value) + ", ours " +
                   (other == ours.snapshot.end() ? "none" : hex(other->second));
        }
    }
    // The loop above has compared the shared registers, so only those missing from the DOSBox side
    // are left to find.
    for (const auto& [reg, value] : ours.snapshot) {
        if (dosbox.snapshot.count(reg) == 0) {
            return "snapshot register " + hex(reg) + ": DOSBox none, ours " + hex(value);
        }
    }
    // A DRO file against a chip log with a tolerance of 1 ms gives 1000 + 1000 + 0 = 2000 us;
    // exactly 2000 still agrees.
    const uint64_t limit_us =
        uint64_t{tolerance_ms} * 1000 + dosbox.resolution_us + ours.resolution_us;
    const size_t n = std::min(dosbox.writes.size(), ours.writes.size());
    for (size_t i = 0; i < n; ++i) {
        const Write& a = dosbox.writes[i];
        const Write& b = ours.writes[i];
        const uint64_t apart_us =
            a.time_us > b.time_us ? a.time_us - b.time_us : b.time_us - a.time_us;
        if (a.reg != b.reg || a.value != b.value || apart_us > limit_us) {
            return "write " + std::to_string(i) + ": DOSBox " + hex(a.reg) + "=" + hex(a.value) +
                   " at " + milliseconds(a.time_us) + " ms, ours " + hex(b.reg) + "=" +
                   hex(b.value) + " at " + milliseconds(b.time_us) + " ms";
        }
    }
    // Tested last, so a differing write is reported in preference to a difference in length.
    if (!prefix && dosbox.writes.size() != ours.writes.size()) {
        return "DOSBox has " + std::to_string(dosbox.writes.size()) + " writes, ours " +
               std::to_string(ours.writes.size());
    }
    return "";
}

}  // namespace dro
