#pragma once
#include <cstdint>

#include "Se/o_base.h"

// The state of a switch element worked out from its position: the
// position it has, or the last one it had (o_switch::Position).
uint8_t SwitchStateFromPosition(const o_base& element);
