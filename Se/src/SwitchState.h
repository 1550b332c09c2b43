#pragma once
#include <cstdint>

#include "Se/o_base.h"

// The state of a switch element worked out from its position.
uint8_t SwitchStateFromPosition(const o_base& element);
