#pragma once
// The approach zones of the stations as the start-up of the station
// objects builds them: every approach section (OBJTYPE 1, OBJ_NATURE 1)
// added once per run.
#include <cstdint>

class ApproachRegistry {
 public:
  static void BuildZones();
  // A section's state changed (a record address): its active zone is told.
  static void OnSectionChanged(uint32_t section);
};
