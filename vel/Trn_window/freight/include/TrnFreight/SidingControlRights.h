#pragma once
// What the sidings of a station hear when the station's control passes to
// another post. The siding registry answers.
#include <cstdint>

// The sidings of the station with code `stationCode`: with a journal text
// each siding's journal gets it as a message of kind 11 that asks for
// immediate notice; every siding's open object menu is refreshed. The
// number of sidings the station has (0: none).
int32_t TellSidingsOfControlRights(int32_t stationCode, const char* journalText);
