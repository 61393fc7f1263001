// intro: the show on the host's virtual PC.
//   intro [--wav FILE [--wav-rate HZ]]   FILE: the show's sound, 16-bit mono, at the chip's
//                                        49,716 Hz or converted to HZ (44100, 48000)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "intro/intro.h"
#include "platform/host/audio/wav_writer.h"
#include "platform/host/machine.h"

int main(int argc, char** argv)
{
    std::string wav_path;
    uint32_t wav_rate_hz = OPL2_SAMPLE_RATE_HZ;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--wav") == 0 && i + 1 < argc) {
            wav_path = argv[++i];
        } else if (std::strcmp(argv[i], "--wav-rate") == 0 && i + 1 < argc) {
            wav_rate_hz = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: intro [--wav FILE [--wav-rate HZ]]\n");
            return 2;
        }
    }
    const int code = host::run_program(intro_main);
    std::printf("exit code %d\n", code);
    if (!wav_path.empty()) {
        if (!write_chip_wav(wav_path, host::take_audio(host::machine()), wav_rate_hz)) {
            std::fprintf(stderr, "intro: cannot write %s\n", wav_path.c_str());
            return 1;
        }
        std::printf("sound written to %s\n", wav_path.c_str());
    }
    return code;
}
