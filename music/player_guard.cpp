#include "music/player_guard.h"

#if !defined(INTRO_PLATFORM_DOS)
void (*player_guard_observer)(PlayerGuard, uint8_t, uint16_t) = nullptr;
#endif
