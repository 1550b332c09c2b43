/*
 * Looks up telecontrol commands by the model object they are keyed on, scanning command tables in
 * order and taking the first match. The output records are emptied before the search, so a miss
 * never leaves an old command in them.
 */
#include "Tu/TuKeyInput.h"

// The result is a bit mask: 1 for plus found, 2 for minus, 3 for both, which also ends the scan.
int FindSwitchCommands(uint32_t switchObject, TuCommand& plus, TuCommand& minus, std::string_view table) {
  plus = TuCommand{};
  minus = TuCommand{};
  int found = 0;
  for (size_t i = 0, n = TuCommandCount(table); i < n && found != 3; ++i) {
    const TuCommand r = TuCommandAt(table, i);
    // A second key object means the command is not keyed on the switch alone.
    if (TuCommandKeyObject(r, 0) != switchObject || TuCommandKeyObject(r, 1) != 0) continue;
    if (r.name[0] == '+' && !(found & 1)) {
      plus = r;
      found |= 1;
    } else if (r.name[0] == '-' && !(found & 2)) {
      minus = r;
      found |= 2;
    }
  }
  return found;
}

int32_t FindTuCommandByKeyObject(const TuSystem& system, uint32_t object, TuCommand& out) {
  out = TuCommand{};
  if (!system.ready || object == 0) return 0;
  for (const TuStationEntry& e : system.stations) {
    // An entry with station 0 ends the list.
    if (e.station == 0) break;
    const std::string_view table = system.Commands(e);
    for (size_t i = 0, n = TuCommandCount(table); i < n; ++i) {
      const TuCommand r = TuCommandAt(table, i);
      if (TuCommandKeyObject(r, 0) == object) {
        out = r;
        return e.station;
      }
    }
  }
  return 0;
}

int FindTuCommandByObject(const TuSystem& system, uint32_t object, TuCommand& out) {
  out = TuCommand{};
  if (!system.ready || object == 0) return 0;
  for (const TuStationEntry& e : system.stations) {
    if (e.station == 0) break;
    if (FindTuCommandByObject(object, out, system.Commands(e)) == 1) return 1;
  }
  // The table search was handed `out` as well, so it is emptied again.
  out = TuCommand{};
  return 0;
}
