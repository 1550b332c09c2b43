#pragma once
// What the link-control lamps ask of the channel layer: reports of a
// station's link going and coming back, the lamp records handed to the
// channels, a command block to a station's channel, and whether the channel
// layer refreshes a state index itself.
#include <cstdint>

#include "Uart/ObjectChannel.h"

// A station's link is lost (1) or restored (0).
void UartObjectChanged(int station, int lost);
// Sends a block (a 20-byte command block, a telecontrol code word) to the
// channel that serves the station; 0 when the station has no channel or the
// channel cannot take it.
uint8_t UartSendToChannel(int station, const uint8_t* block, int length);
// Whether the channel layer refreshes the state index on its own (it puts
// the telesignal range of the object's range record back to rest).
bool UartIniLoad(int32_t index, std::vector<uint8_t>& live);
