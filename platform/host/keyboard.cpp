// Keyboard controller data port.
//
//   0x60  read: the last scan code received (set 1: bit 7 set for a break code)
//
// Keys come from a schedule given before the run: at its clock time each scan code lands in
// port 0x60 and raises IRQ1, whose BIOS handler (bios.cpp) files make codes in the BIOS
// keyboard buffer.
#include <algorithm>
#include <limits>

#include "platform/host/devices.h"

namespace host {

uint64_t next_key_clock(const Machine& m)
{
    const Keyboard& k = m.keyboard;
    return k.next < k.schedule.size() ? k.schedule[k.next].clock
                                      : std::numeric_limits<uint64_t>::max();
}

void keyboard_due(Machine& m)
{
    Keyboard& k = m.keyboard;
    k.data = k.schedule[k.next++].scan_code;
    pic_raise(m, 1);
}

void schedule_keys(std::vector<KeyEvent> keys)
{
    Machine& m = machine();
    std::stable_sort(keys.begin(), keys.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.clock < b.clock; });
    // A key due before now arrives at once.
    for (KeyEvent& key : keys) {
        key.clock = std::max(key.clock, m.clock + 1);
    }
    m.keyboard.schedule = std::move(keys);
    m.keyboard.next = 0;
    schedule_next_event(m);
}

void press_key(uint8_t scan_code)
{
    Machine& m = machine();
    Keyboard& k = m.keyboard;
    const KeyEvent key{m.clock + 1, scan_code};
    const auto at = std::upper_bound(
        k.schedule.begin() + static_cast<std::ptrdiff_t>(k.next), k.schedule.end(), key,
        [](const KeyEvent& a, const KeyEvent& b) { return a.clock < b.clock; });
    k.schedule.insert(at, key);
    schedule_next_event(m);
}

}  // namespace host
