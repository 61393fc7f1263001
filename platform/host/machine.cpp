#include "platform/host/machine.h"

#include <csetjmp>
#include <memory>

namespace host {
namespace {

std::unique_ptr<Machine> current = std::make_unique<Machine>();
std::jmp_buf* exit_point = nullptr;

}  // namespace

Machine& machine()
{
    return *current;
}

void reset_machine()
{
    current = std::make_unique<Machine>();
}

int run_program(void (*entry)())
{
    std::jmp_buf here;
    exit_point = &here;
    if (setjmp(here) == 0) {
        entry();
    }
    exit_point = nullptr;
    return current->exit_code;
}

// Called by dos_exit.
[[noreturn]] void end_program(uint8_t code)
{
    current->exit_code = code;
    std::longjmp(*exit_point, 1);
}

}  // namespace host
