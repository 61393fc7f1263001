// What the screen shows at power-on: a PC that has booted DOS and waits at the prompt from
// which the show is started.
#include "platform/host/devices.h"

namespace host {
namespace {

constexpr const char* BOOT_TEXT =
    "Memory test: 640K base, 15360K extended  OK\r\n"
    "VGA BIOS with VESA 1.2, 512K video memory\r\n"
    "\r\n"
    "Starting MS-DOS...\r\n"
    "\r\n"
    "C:\\>cd \\halvoma\r\n";

constexpr const char* PROMPT = "\r\nC:\\HALVOMA>";

void print(Machine& m, const char* text)
{
    for (const char* c = text; *c != '\0'; ++c) {
        console_output(m, static_cast<uint8_t>(*c));
    }
}

}  // namespace

void show_dos_prompt(Machine& m)
{
    print(m, BOOT_TEXT);
    print(m, PROMPT);
}

void return_to_dos_prompt(Machine& m)
{
    print(m, PROMPT);
}

}  // namespace host
