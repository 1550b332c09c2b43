#pragma once
// The channel layer's pass over received indications, on a copy of the
// model memory; 1 when nothing more is pending.
#include "Uart/ChannelExchange.h"
