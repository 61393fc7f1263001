/*
 * Defines the observer pointer in observed builds; otherwise it adds nothing.
 */
#include "music/player_guard.h"

#if defined(PLAYER_GUARD_OBSERVED)
void (*player_guard_observer)(PlayerGuard, uint8_t, uint16_t) = nullptr;
#endif
