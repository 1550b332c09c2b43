#pragma once
// Station stops: the normative graph's stop of a train at a station and the
// departure time a train gets when it starts moving after a stop.
#include <cstdint>

// Only trains numbered 1 to 999 and 6001 to 6999 take their stop from the
// normative graph.
bool SpyHasNormativeStops(int32_t trainNumber);
// The normative graph's stop of the train at the station (a code): the
// first station stop or start of the thread with that number at the station
// must be a stop followed by a start there; `start` is the start's time and
// `duration` the time between them. False when there is none.
bool SpyNormativeStop(int32_t trainNumber, int32_t stationCode, int32_t& start, int32_t& duration);
// The departure time of a train that arrived at `arrival`, has a normative
// stop of `duration` seconds and moves at `now`: never earlier than two
// minutes ago, otherwise the end of the stop when that is past, else now.
int32_t SpyDepartureTime(int32_t arrival, int32_t duration, int32_t now);
