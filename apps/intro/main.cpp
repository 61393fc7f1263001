// intro: the show on the host's virtual PC.
#include <cstdio>

#include "intro/intro.h"
#include "platform/host/machine.h"

int main()
{
    const int code = host::run_program(intro_main);
    std::printf("exit code %d\n", code);
    return code;
}
