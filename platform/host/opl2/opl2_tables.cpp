#include "platform/host/opl2/opl2_tables.h"

#include <cmath>
namespace {

Opl2Tables build()
{
    Opl2Tables t{};
    for (int x = 0; x < 256; ++x) {
        const double angle = (x + 0.5) * std::acos(-1.0) / 512.0;
        t.log_sine[x] = static_cast<uint16_t>(std::round(-std::log2(std::sin(angle)) * 256.0));
        t.exponent[x] = static_cast<uint16_t>(std::round((std::exp2(x / 256.0) - 1.0) * 1024.0));
    }
    for (int x = 0; x < 256; ++x) {
        t.mantissa[x] = static_cast<uint16_t>((1024 + t.exponent[255 - x]) * 2);
    }
    return t;
}

}  // namespace

const Opl2Tables& opl2_tables()
{
    static const Opl2Tables built = build();
    return built;
}
