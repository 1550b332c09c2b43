#pragma once
// The converter classes of the protocol kinds 0-6, 9, 10 and 12.
#include "Uart/ChannelDescription.h"

class DC_base;

// A new converter of that kind for the description; null when it cannot
// be made.
DC_base* CreateProtocolConverter(uint8_t kind, const ChannelDescription& description, bool externalTrainer);
