#pragma once
// The blinking of a route after a command ([управление] "мигание"): a
// command on a dark switch lamp makes the route of the lamp's button blink
// for "ДлительностьМигания" seconds (the route's objects get the bits
// 0x82); a command with flag 0x0004 switches its lamp on or off instead.
#include <cstdint>

#include "Tu/TuSystem.h"

// After a command was sent: the blinking or the lamp of `record`.
void ToggleSignalLamp(TuSystem& system, const TuCommand& record);
// A route's blinking marks on (bits 0x82 where bit 0 is clear) or off; with
// "выборка" only its first and last object.
void MarkRouteBlinking(const TuSystem& system, uint32_t route, bool on);
// The blinks due at `nowMs` end: the route stops blinking unless its lamp
// has lit meanwhile.
void TuBlinkTick(TuSystem& system, uint32_t nowMs);
