#pragma once
// The train graph's peer link: whether it lets this workstation act on a
// station or a span. Without a train-graph peer every station is allowed.
#include <cstdint>

// Whether the link lets this workstation handle warnings of `kind` on the
// span between two stations.
bool HemNetAllowedByKind(int32_t kind, int32_t stationA, int32_t stationB);
// Whether the link grants one of the `mask` rights on the station.
bool HemNetAllowedMask(int32_t mask, int32_t station, int32_t zero = 0);

// Tells the train graph's peers of a warning entered or changed (code 10)
// or removed (11); with no peer nothing is queued.
void HemWarningsTransmit(int32_t code, uint16_t id);
