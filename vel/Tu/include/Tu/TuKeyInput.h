#pragma once
// The lookups of the station windows' telecontrol input: the plus and minus
// commands of a clicked switch and the station whose table a first clicked
// object starts a command of.
#include <cstdint>
#include <string_view>

#include "Tu/TuSystem.h"

// Over the records of `table` in order whose first key object is the switch
// and whose second key slot is empty: the first whose name begins with '+'
// and the first whose name begins with '-'. 0 none, 1 only plus, 2 only
// minus, 3 both; a record not found is all zero.
int FindSwitchCommands(uint32_t switchObject, TuCommand& plus, TuCommand& minus, std::string_view table);

// The first record over all stations in order whose first key object is
// `object`, copied out; the station of its entry, 0 when none (or the
// system is not ready).
int32_t FindTuCommandByKeyObject(const TuSystem& system, uint32_t object, TuCommand& out);

// The first record over all stations in order whose bound object is
// `object`: 1 with it copied out, else 0 and `out` all zero (also for 0 or
// while the system is not ready).
int FindTuCommandByObject(const TuSystem& system, uint32_t object, TuCommand& out);
