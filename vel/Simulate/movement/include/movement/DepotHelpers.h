#pragma once
// The helpers on the locomotive depots that the depot procedures, the
// freight-yard windows and the game save share: a unit entering a depot by
// its name, whether a depot may take a unit, the units and objects a depot
// holds, and the saved game's block of depots. Under the model lock.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "movement/Yards.h"

namespace qz {
class ByteWriter;
}

// The first yard of the list with that name takes the unit when it is a
// locomotive depot (1); any other kind, or no such yard, gives 0 without
// asking the yard.
int32_t DepotUnitEnter(std::string_view depotName, int32_t unit);
// A lone locomotive (one member, a LOK_REC) while the depot has room.
bool DepotCanTake(const LocomotiveYard& depot, int32_t unit);
// The unit or object at the index; 0 outside the list.
int32_t DepotUnitAt(const LocomotiveYard& depot, int32_t index);
int32_t DepotObjectAt(const LocomotiveYard& depot, int32_t index);
int32_t DepotUnitCount(const LocomotiveYard& depot);
int32_t DepotObjectCount(const LocomotiveYard& depot);

// The saved game's block of depots (after its label "Блок с описанием
// локомотивных депо"): the count of depots, then each depot's capacity,
// parameter block with its size, third value, units and its yard base.
void WriteDepots(qz::ByteWriter& out);
// The same block written to the file in one piece: false for no file or
// when the write falls short (the caller's save then fails as a whole).
bool WriteDepots(std::FILE* file);
