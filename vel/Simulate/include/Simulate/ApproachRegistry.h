#pragma once
// The approach zones of the stations as the start-up of the station
// objects builds them: every approach section (OBJTYPE 1, OBJ_NATURE 1)
// added once per run.
class ApproachRegistry {
 public:
  static void BuildZones();
};
